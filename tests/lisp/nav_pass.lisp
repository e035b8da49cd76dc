;;;; The rule pass: match-point, receive-point, the order of a key point's
;;;; messages and the map markers. The rule base is stood in for by a
;;;; match-point/0 that fires the rules a test lists.

(in-package :cl-user)
(load (merge-pathnames "support/nav_stand_ins.lisp" *load-truename*))

;;; Each rule: (name priority &key standalone messages next silent), fired
;;; in order as the compiled rule base fires its defpoint/1 clauses.
(defvar *rules* '())
(defvar *rule-runs* 0)
(defvar *seen-at-run* nil)
(defun paiprolog::match-point/0 (cont)
  (incf *rule-runs*)
  (setf *seen-at-run* (list (fill-pointer paiprolog::*trail*) paiprolog::*var-counter*
                            *current-manoeuvre-priority* *disable-make-message*))
  (dolist (rule *rules*)
    (destructuring-bind (name priority &key standalone messages next silent error) rule
      (when error (error error))
      (let ((*current-manoeuvre-standalone* standalone)
            (*current-manoeuvre-next-manoeuvre* next)
            (*current-manoeuvre-next-manoeuvre-distance* (if next 120 0)))
        (setf *current-manoeuvre-priority* priority
              *current-manoeuvre-messages* (mapcar #'make-message messages))
        (receive-point name))
      (when silent
        (setf *current-manoeuvre-next-manoeuvre* next *next-manoeuvre-silent* t))))
  (funcall cont))

(defun pass (index pass &optional force)
  (setf *current-key-point-index* index *current-pass-number* pass)
  (match-point force))

(defun message-summary (m)
  (list (type-of m) (message-priority m)))

(deftest route-start
  (line-route '(100 100))
  (setf *rules* '((never 1)) *rule-runs* 0)
  (check-equal '(nil 0 1) (list (pass 0 1) *rule-runs* (pass-done (get-key-point 0))))
  ;; A manoeuvre the start was given before: its messages ordered, the
  ;; manoeuvre's own list returned.
  (line-route '(100 100))
  (let ((m (manoeuvre-named 'start :messages (mapcar #'make-message '((:voice (a) 5) (:text ("t") 1))))))
    (setf (manoeuvre (svref *route-key-points* 0)) m)
    (check-equal '(t 0 start 1) (list (eq (pass 0 1) (messages m)) *rule-runs* *current-manoeuvre-name*
                                      (pass-done (get-key-point 0))))
    (check-equal '((text-message 1) (voice-message 5))
                 (mapcar #'message-summary (key-point-messages (get-key-point 0))))))

(deftest evaluation
  (line-route '(100 100 100))
  (setf *rules* '((first-rule 5 :messages ((:voice (a) 1) (:image (ban_turn_90) 2 55 1 1 -30)
                                           (:image (:next-manoeuvre-only t) (ban_turn_45) 3 55 1 1 -80)
                                           (:image (ban_turn_45) 1 55 1 1 -20)
                                           (:text ("x") 7)))
                  (weaker-rule 3 :messages ((:voice (b) 9))))
        *rule-runs* 0)
  (vector-push-extend (paiprolog::?) paiprolog::*trail*)
  (setf paiprolog::*var-counter* 99)
  (let ((messages (pass 1 1)))
    (check-equal '(0 0 0 nil) *seen-at-run*)
    (check-equal '(first-rule -30 1) (list *current-manoeuvre-name* *current-manoeuvre-min-turnoff-distance* *rule-runs*))
    (check-equal '((weaker-rule first-rule) 1 5)
                 (let ((kp (get-key-point 1))) (list (matched-rules kp) (pass-done kp) (priority (manoeuvre kp)))))
    (check-equal '((text-message 7) (image-message 3) (image-message 2) (image-message 1) (voice-message 1))
                 (mapcar #'message-summary (key-point-messages (get-key-point 1))))
    (check-equal t (eq messages (messages (manoeuvre (get-key-point 1)))))
    ;; Every message points back at its manoeuvre.
    (check-equal t (every #'(lambda (m) (eq (message-manoeuvre m) (manoeuvre (get-key-point 1)))) messages))
    ;; Again in the same pass: not evaluated, the same messages.
    (check-equal '(t 1) (list (eq messages (pass 1 1)) *rule-runs*))
    ;; A later pass without a dependency of its own: not evaluated.
    (setf *rules* '((replacing 9 :messages ((:voice (c) 1)))))
    (check-equal '(t 1 2 nil) (list (eq messages (pass 1 2)) *rule-runs* (pass-done (get-key-point 1))
                                    (matched-rules (get-key-point 1))))
    ;; Forced: evaluated.
    (check-equal '(replacing 2) (progn (pass 1 3 '(dependency)) (list *current-manoeuvre-name* *rule-runs*)))
    ;; A dependency made in pass 3 for pass 4: evaluated again in pass 4 only.
    (setf *current-pass-number* 3)
    (add-dependency 2 (get-key-point 1))
    (pass 1 4)
    (check-equal 3 *rule-runs*)
    (pass 1 5)
    (check-equal 3 *rule-runs*)))

(deftest silent-next-manoeuvre
  (line-route '(100 100 100))
  (let ((next (manoeuvre-named 'next :messages (mapcar #'make-message '((:voice (a)))))))
    (setf *rules* (list (list 'rule 1 :next next)))
    (pass 1 1)
    (check-equal 1 (length (messages next)))
    (setf *rules* (list (list 'rule 1 :next next :silent t)))
    (pass 2 1)
    (check-equal nil (messages next))))

(deftest rule-errors
  (line-route '(100 100))
  (setf *rules* '((broken 1 :error "rule base broken")) *point-stack* nil)
  (let ((text (output-of (check-equal nil (pass 1 1)))))
    (check-equal (format nil ";;; Error: rule base broken in match-point/0~%;;; Point stack: NIL~%") text))
  (check-equal 1 (pass-done (get-key-point 1)))
  (setf *key-points* nil)
  (check-equal (format nil "nil *key-points* passed to match-point~%;;; Warning: *key-points* nil in get-key-point 1~%")
               (output-of (pass 1 1))))

(deftest receive-point
  (line-route '(100 100))
  (setf *current-key-point-index* 1)
  (flet ((receive (name priority standalone &optional (next 'next-m))
           (setf *current-manoeuvre-priority* priority *current-manoeuvre-standalone* standalone
                 *current-manoeuvre-next-manoeuvre* next *current-manoeuvre-next-manoeuvre-distance* 75
                 *next-manoeuvre-silent* t
                 *current-manoeuvre-messages* (list (make-message '(:voice (a)))))
           (receive-point name)
           (let ((m (manoeuvre (get-key-point 1))))
             (list (name m) (priority m) (next-manoeuvre m) (next-manoeuvre-distance m)
                   (standalone-current m) (standalone-next m)))))
    (check-equal '(a 5 next-m 75 nil nil) (receive 'a 5 nil))
    ;; Lower priority: the first stays, the rule is still noted.
    (check-equal '(a 5 next-m 75 nil nil) (receive 'b 4 t))
    (check-equal '(b a) (matched-rules (get-key-point 1)))
    (check-equal '(nil nil nil nil) (list *current-manoeuvre-standalone* *current-manoeuvre-next-manoeuvre*
                                          *current-manoeuvre-next-manoeuvre-distance* *next-manoeuvre-silent*))
    ;; Equal priority replaces; the standalone values.
    (check-equal '(c 5 nil nil t t) (receive 'c 5 t))
    (check-equal '(d 5 nil nil t nil) (receive 'd 5 :current))
    (check-equal '(e 5 next-m 75 nil t) (receive 'e 5 :next))
    (check-equal '(f 6 next-m 75 nil nil) (receive 'f 6 :other))
    (let ((m (manoeuvre (get-key-point 1))))
      (check-equal t (eq m (message-manoeuvre (first (messages m))))))))

(deftest min-turnoff-distance
  (dolist (c '((() 0)
               (((:image (a) 1 55 1 1 -30) (:image (a) 1 55 1 1 -50)) -50)
               (((:image (a) 1 55 1 1 20) (:voice (a) 1 55 1 1 -90) (:text (a) 1 55 1 1 -90)) 0)
               (((:image (:next-manoeuvre-only t) (a) 1 55 1 1 -90) (:image (a) 1 55 1 1 -10)) -10)))
    (destructuring-bind (specs expected) c
      (check-equal c (list specs (min-turnoff-distance
                                  (make-manoeuvre :messages (mapcar #'make-message specs))))))))

(deftest message-order
  (line-route '(100))
  (setf *current-key-point-index* 1)
  (let* ((specs '((:voice (v1) 5) (:image (i1) 1) (:control (:scale 1) 0) (:voice (v2) 9)
                  (:text (t1) 2) (:image (i2) 1) (:image (i3) 4) (:voice (v3) 5)))
         (messages (mapcar #'make-message specs)))
    (setf (manoeuvre (get-key-point 1)) (make-manoeuvre :messages messages))
    (process-messages)
    (check-equal '((:scale 1) (t1) (i3) (i1) (i2) (v2) (v1) (v3))
                 (mapcar #'items (key-point-messages (get-key-point 1))))
    ;; The manoeuvre's own list is left as the rules made it.
    (check-equal '(v1) (items (first (messages (manoeuvre (get-key-point 1))))))))

(deftest markers
  (line-route '(100 100 100))
  (get-key-point 1)
  (let ((m (make-manoeuvre :name '|Turn Right| :messages (mapcar #'make-message '((:voice (a b) 1 500) (:image (ban_turn_90) 2 300))))))
    (setf (manoeuvre (get-key-point 1)) m)
    (setf *current-key-point-index* 1)
    (process-messages)
    ;; Key point 2 has a manoeuvre but was never fetched: no marker.
    (setf (manoeuvre (svref *route-key-points* 2)) m)
    (clear-engine-calls)
    (check-equal nil (process-markers))
    (check-equal '((add-marker 1 0 :key-point "(P1) Turn Right")
                   (add-marker 1 300 :message "(P1) -300m IMAGE (BAN_TURN_90)")
                   (add-marker 1 500 :message "(P1) -500m VOICE (A B)"))
                 (engine-calls))))
