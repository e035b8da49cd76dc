;;;; The message lists of the manoeuvre rules: every template makes a
;;;; message, names clips that have prompt files, banners that exist and
;;;; parameters that are set.

(in-package :cl-user)
(load (merge-pathnames "support/nav_stand_ins.lisp" *load-truename*))

;;; The clip names of the lists; each has a prompt file.
(defparameter *prompt-clips*
  '("keep_right_1" "keep_left_1" "keep_right_2" "keep_left_2" "keep_right_3" "keep_left_3" "keep_centre_1"
    "turn_right_1" "turn_right_2" "turn_left_1" "turn_left_2" "exit_1" "from_freeway" "right_1" "left_1"
    "2_1" "3_1" "ahead" "entrance" "to_freeway" "from_ring_2" "ring_1" "uturn_1" "uturn_2" "uturn_3"
    "inter_point_1" "inter_point_1_1" "destination_0" "destination_1"))

(defun spec-options-p (spec)
  (and (consp (second spec)) (member (first (second spec)) '(:min-speed :max-speed :next-manoeuvre-only)) t))
(defun spec-items (spec) (if (spec-options-p spec) (third spec) (second spec)))

(defun voice-clip-symbols (items)
  (loop for item in items
        append (cond ((keywordp item) '())
                     ((symbolp item) (list (symbol-name item)))
                     ((and (consp item) (eq (first item) :then))
                      (voice-clip-symbols (rest item)))
                     (t '()))))

(deftest every-list
  (check-equal 29 (length *prompt-clips*))
  (check-equal 35 (length *message-list-names*))
  (let ((unmade '()) (unknown-clips '()) (unknown-banners '()) (unset '()) (kinds '()))
    (dolist (entry (all-message-lists))
      (dolist (spec (rest entry))
        (handler-case (let ((m (make-message spec)))
                        (pushnew (type-of m) kinds))
          (error () (push spec unmade)))
        (let* ((items (spec-items spec))
               (numbers (if (spec-options-p spec) (cdddr spec) (cddr spec))))
          (case (first spec)
            (:voice (dolist (clip (voice-clip-symbols items))
                      (unless (member clip *prompt-clips* :test #'string=) (push (list (first entry) clip) unknown-clips))))
            (:image (dolist (item items)
                      (when (and (symbolp item) (not (keywordp item))
                                 (not (and (boundp item) (stringp (symbol-value item))
                                           (eql 0 (search "BAN_" (symbol-value item))))))
                        (push (list (first entry) item) unknown-banners)))))
          (dolist (n numbers)
            (when (and (symbolp n) (not (boundp n))) (push (list (first entry) n) unset))))))
    (check-equal '() unmade)
    (check-equal '() unknown-clips)
    (check-equal '() unknown-banners)
    (check-equal '() unset)
    (check-equal '(control-message) (set-difference '(voice-message image-message text-message control-message) kinds)))
  ;; Every clip named in a list is used.
  (check-equal '() (set-difference *prompt-clips*
                                   (loop for entry in (all-message-lists)
                                         append (loop for spec in (rest entry)
                                                      when (eq (first spec) :voice)
                                                        append (voice-clip-symbols (spec-items spec))))
                                   :test #'string=)))

(deftest list-contents
  ;; At 80 km/h: the voice message from 70 km/h, not the one up to 30.
  (let ((*current-speed* (/ 80 3.6))
        (messages (mapcar #'make-message +smooth-turn-right-messages+)))
    (check-equal '(800 nil)
                 (list (message-priority (find-if #'(lambda (m) (and (in-speed-range-p m)
                                                                      (= 70 (round (* 3.6 (first (speed-range m)))))))
                                                   messages))
                       (find-if #'(lambda (m) (and (in-speed-range-p m) (= 30 (round (* 3.6 (second (speed-range m)))))))
                                messages)))
    ;; All but the one up to 30 km/h.
    (check-equal 8 (count-if #'in-speed-range-p messages)))
  (check-equal '(nil (|destination_1|)) (list (find :text +finish-messages+ :key #'first)
                                                (second (car (last +finish-messages+)))))
  (check-equal '(|inter_point_1_1|) (second (car (last +via-messages+))))
  (check-equal '(:image (ban_turn_135) 500 *im1-dist* *im1-speed* *im1-mult* *im1-stop*)
               (first +smooth-turn-right-messages+))
  ;; The roundabout lists for the exit taken.
  (let ((specs (roundabout-exit-right-messages (roundabout-right-image 3) 3)))
    (check-equal '(ban_round_right_3) (second (first specs)))
    (check-equal "BAN_ROUND_RIGHT_3" (symbol-value (first (second (first specs)))))
    (check-equal 3 (count-if #'(lambda (s) (member '(:number 3) (second s) :test #'equal)) specs))))

(deftest place-lists
  (check-equal '(1 3 55 21 4 4 5)
               (mapcar #'length (list +places-smooth-turn-left-exceptions+ +places-not-bifurcation-left+
                                      +places-straight-passage-near-u-turn+ +places-straight-passage-on-exit+
                                      +places-straight-passage-on-bifurcation+ +places-bifurcation-left-3+
                                      +places-straight-passage-exceptions-1+)))
  (check-equal '(55.682961 37.568283 40) (find 40 +places-straight-passage-near-u-turn+ :key #'third))
  (check-equal t (every #'(lambda (p) (and (typep (first p) 'single-float) (typep (second p) 'single-float)
                                           (integerp (third p))))
                        (append +places-straight-passage-near-u-turn+ +places-straight-passage-on-exit+)))
  ;; The street names of the exceptions match as characters.
  (check-equal '(t nil)
               (list (wild-equalp (format nil "~a 12" (subseq *street-yunosti* 0 6)) *street-yunosti*)
                     (wild-equalp "Yunosti 12" *street-yunosti*))))
