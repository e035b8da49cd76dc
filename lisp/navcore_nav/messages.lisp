;;;; Messages: built from the rule base's message templates, due from
;;;; a distance that grows with the speed, and their content: the clips of
;;;; a voice message (spoken distances count the time the message itself
;;;; takes), the banners of an image message with their distance texts,
;;;; the text of a text message.
;;;;
;;;; A template is (type [options] items [priority [distance [speed
;;;; [grow-k [off-distance]]]]]), speeds in km/h.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "CL-USER")

;;; "м" and "км", written by their code points so that the source file's
;;; encoding does not matter.
(defparameter *metres-unit* (string (code-char #x43C)))
(defparameter *kilometres-unit* (coerce (list (code-char #x43A) (code-char #x43C)) 'string))

;;; ---------------------------------------------------------------------
;;; Construction.

(defun eval-make-message-arg (x)
  (if (and (symbolp x) (boundp x))
      (symbol-value x)
      x))

(defparameter *message-option-keys* '(:next-manoeuvre-only :min-speed :max-speed))

(defun message-options (options)
  (loop for (key) on options by #'cddr
        unless (member key *message-option-keys*)
          do (error "Unknown message option ~s in ~s" key options))
  (values (getf options :next-manoeuvre-only)
          (eval-make-message-arg (getf options :min-speed -1.0))
          (eval-make-message-arg (getf options :max-speed 1000000.0))))

(defun make-message (spec)
  (let ((options '()))
    (when (and (consp (second spec))
               (member (first (second spec)) *message-option-keys*))
      (setf options (second spec)
            spec (cons (first spec) (cddr spec))))
    (when (or (< (length spec) 2) (> (length spec) 7))
      (error "Bad message template ~s" spec))
    (multiple-value-bind (next-only min-speed max-speed) (message-options options)
      (destructuring-bind (type items &optional (priority 0) (distance 55) (speed 1) (grow 1) (off 0))
          spec
        (let ((constructor (case type
                             (:voice #'make-voice-message)
                             ((:image :visual) #'make-image-message)
                             (:text #'make-text-message)
                             (:control #'make-control-message)
                             (t (error "Wrong message type ~s" type)))))
          (funcall constructor
                   :message-priority (eval-make-message-arg priority)
                   :base-distance (eval-make-message-arg distance)
                   :base-speed (/ (eval-make-message-arg speed) 3.6)
                   :off-distance (eval-make-message-arg off)
                   :grow-k (eval-make-message-arg grow)
                   :next-manoeuvre-only next-only
                   :speed-range (list (/ min-speed 3.6) (/ max-speed 3.6))
                   :items items))))))

;;; ---------------------------------------------------------------------
;;; When a message is due.

(defgeneric static-message-on-distance (message))
(defmethod static-message-on-distance ((m t))
  (if (<= *current-speed* (base-speed m))
      (base-distance m)
      (let ((d (* (base-distance m) (grow-k m) (/ *current-speed* (base-speed m)))))
        (round (max (base-distance m) d)))))

(defgeneric message-on-distance (message))
(defmethod message-on-distance ((m t))
  (static-message-on-distance m))
;; A banner is up for the whole approach.
(defmethod message-on-distance ((m image-message))
  1000000)

(defun message-off-distance (message)
  (off-distance message))

;;; ---------------------------------------------------------------------
;;; Items and the following manoeuvre.

(defun filter-next-manoeuvre-markers (items)
  (remove :next-manoeuvre items))

(defun append-leading-then-term (items)
  (if (eq (first items) :then)
      items
      (cons :then items)))

(defun flatten (x)
  (if (consp x)
      (mapcan #'flatten x)
      (list x)))

;;; The items of the following manoeuvre's message of the class of M: its
;;; message meant for being announced after another, else its first one
;;; led by "then".
(defun next-manoeuvre-message-items (m)
  (let* ((own (message-manoeuvre m))
         (next (and own (next-manoeuvre own)))
         (class (type-of m))
         (same (and next (remove-if-not #'(lambda (x) (eq (type-of x) class)) (messages next))))
         (only (find-if #'next-manoeuvre-only same)))
    (cond (only (filter-next-manoeuvre-markers (items only)))
          (same (append-leading-then-term (filter-next-manoeuvre-markers (items (first same)))))
          (t nil))))

;;; The items of M with the following manoeuvre's put in at its first
;;; :next-manoeuvre, after a marker; inner lists spliced in, but for the
;;; items that take arguments.
(defun expand-items (m)
  (let* ((own (message-manoeuvre m))
         (has-next (and own (next-manoeuvre own)))
         (done nil))
    (mapcan #'(lambda (x)
                (cond ((eq x :next-manoeuvre)
                       (when (and has-next (not done))
                         (setf done t)
                         (cons :next-manoeuvre-marker (copy-list (next-manoeuvre-message-items m)))))
                      ((and (consp x) (member (first x) '(:pause :number :next-edge-name)))
                       (list x))
                      ((consp x) (copy-list x))
                      (t (list x))))
            (items m))))

(defun subst-messages-templates (m)
  (expand-items m))

;;; ---------------------------------------------------------------------
;;; Distances as text and as clips.

(defun round-distance (d)
  (let ((step (cond ((< d 30) 1)
                    ((< d 200) 10)
                    ((< d 1000) 50)
                    ((< d 10000) 100)
                    (t 1000))))
    (* (round d step) step)))

(defun format-distance (d)
  (if (< d 0)
      (format nil "0 ~a" *metres-unit*)
      (let ((r (round-distance d)))
        (if (< r 1000)
            (format nil "~a ~a" r *metres-unit*)
            (let ((km (/ r 1000.0)))
              (substitute #\, #\.
                          (if (< km 10)
                              (format nil "~0,1f ~a" km *kilometres-unit*)
                              (format nil "~d ~a" (round km) *kilometres-unit*))))))))

;;; The distance on the straight-ahead sign: whole kilometres rounded up,
;;; "100+" from 99,999 m on.
(defun straight-ahead-sign-format-distance (d)
  (let* ((c (min d 99999))
         (n (/ (max 1000 (* (ceiling c 1000) 1000)) 1000)))
    (format nil "~a~:[~;+~] ~a" n (= c 99999) *kilometres-unit*)))

(defun route-direction-sign (angle)
  (* 1.0 (normalize0-360 (round (- angle)))))

(defun select-distance-audio-clip (d)
  (if (>= d 5000)
      (values "in5km" (- 5000 d))
      (loop for (limit clip) in +audio-clip-distances+
            when (<= limit d) return (values clip (- limit d))
            finally (return (values "in10" 0)))))

(defun select-number-audio-clip (n)
  (format nil "~d_1" n))

(defun select-road-side-audio-clip (angle)
  (if (< (normalize+-180 (round (- angle))) 0)
      '|left_3|
      '|right_3_2|))

;;; ---------------------------------------------------------------------
;;; Clip files.

;;; A name that stays inside its folder: ASCII letters, digits and
;;; "_,.-", and neither "." nor "..". Street names reach the clip names
;;; through the voice items, the voice and language come from the product
;;; properties.
(defun safe-path-part-p (text)
  (and (stringp text)
       (not (member text '("." "..") :test #'string=))
       (every #'(lambda (c)
                  (or (char<= #\a c #\z) (char<= #\A c #\Z) (char<= #\0 c #\9)
                      (member c '(#\_ #\, #\. #\-))))
              text)))

(defun voice-clip-name-text (clip)
  (cond ((null clip) nil)
        ((symbolp clip) (symbol-name clip))
        ((stringp clip) clip)
        (t nil)))

;;; The file of a clip, NIL for a name that would leave the voice folder.
(defun voice-clip-path (clip)
  (let ((name (voice-clip-name-text clip)))
    (when (and name (plusp (length name))
               (safe-path-part-p name)
               (safe-path-part-p *current-voice*)
               (safe-path-part-p *current-language*))
      (concatenate 'string *application-directory* "audio/" *current-voice* "_"
                   *current-language* "/" name ".ogg"))))

;;; Playing time in milliseconds. Only real lengths are kept: a clip read
;;; while the audio sink was away is asked for again the next time.
(defun voice-clip-length (clip)
  (if (and (consp clip) (eq (first clip) :pause))
      (* (second clip) 1000)
      (multiple-value-bind (cached found) (gethash clip *voice-clip-length-cache*)
        (if found
            cached
            (let ((path (voice-clip-path clip)))
              (if (null path)
                  0
                  (let ((length (audio-sink-length path)))
                    (if (and (numberp length) (> length 0))
                        (setf (gethash clip *voice-clip-length-cache*) length)
                        0))))))))

(defun compute-resource-id (image)
  (resource-id image))

;;; ---------------------------------------------------------------------
;;; Content of each class: process-items once, process-items-update before
;;; each showing.

(defgeneric process-items (message))
(defmethod process-items ((m t)) nil)

(defgeneric process-items-update (message))
(defmethod process-items-update ((m t)) nil)

(defun distance-clip (d)
  (values (select-distance-audio-clip d)))

(defmethod process-items ((m voice-message))
  (let ((after-marker nil))
    (setf (static-clip-names m)
          (loop for x in (expand-items m)
                append (cond ((eq x :next-manoeuvre-marker)
                              (setf after-marker t)
                              nil)
                             ((member x '(:base-distance :basic-distance))
                              (if (and *fix-voice-inter-manoeuvre-distance* after-marker)
                                  (list (distance-clip (next-manoeuvre-distance (message-manoeuvre m))))
                                  (list x)))
                             ((member x '(:point-direction :route-direction)) (list x))
                             ((and x (symbolp x)) (list (symbol-name x)))
                             ((numberp x) (list (distance-clip x)))
                             ((and (consp x) (eq (first x) :number))
                              (list (select-number-audio-clip (second x))))
                             ((and (consp x) (eq (first x) :then))
                              (list 'then (distance-clip (second x))))
                             ((and (consp x) (member (first x) '(:pause :next-edge-name)))
                              (list x))
                             (t nil)))))
  nil)

;;; The clips of this showing: a spoken distance is the one left when the
;;; clip is heard, after the clips before it (at most half the way), and
;;; never more than the on-distance.
(defmethod process-items-update ((m voice-message))
  (let ((total 0)
        (on (static-message-on-distance m))
        (d *current-key-point-distance*))
    (setf (clip-names m)
          (mapcar #'(lambda (clip)
                      (let ((now (cond ((member clip '(:base-distance :basic-distance))
                                        (distance-clip
                                         (min on (- d (min (* 0.5 d) (* *current-speed* total 0.001))))))
                                       ((eq clip :point-direction)
                                        (select-road-side-audio-clip *point-direction*))
                                       ((eq clip :route-direction)
                                        (select-road-side-audio-clip *route-direction*))
                                       ((and (consp clip) (eq (first clip) :next-edge-name))
                                        (values (lookaround-name (second clip) :key #'voice-clip-name)))
                                       (t clip))))
                        (incf total (voice-clip-length now))
                        now))
                  (static-clip-names m)))
    (setf (message-length m) total))
  nil)

(defun image-resource (x)
  (cond ((or (numberp x) (stringp x)) x)
        ((and x (symbolp x) (not (keywordp x)) (boundp x))
         (let ((value (symbol-value x)))
           (when (or (numberp value) (stringp value)) value)))
        (t nil)))

;;; A blink or a following-manoeuvre marker applies to the one image that
;;; follows it.
(defmethod process-items ((m image-message))
  (let ((blink nil) (after-marker nil))
    (dolist (x (expand-items m))
      (let ((resource (image-resource x)))
        (cond ((eq x :blink) (setf blink t))
              ((eq x :next-manoeuvre-marker) (setf after-marker t))
              (resource
               (push (make-image-message-image
                      :resource-id resource
                      :blink-p blink
                      :next-manoeuvre-distance-copy
                      (if after-marker (next-manoeuvre-distance (message-manoeuvre m)) nil)
                      :opacity (if after-marker
                                   *next-manoeuvre-image-message-opacity*
                                   *default-image-message-opacity*))
                     (images m))
               (setf after-marker nil blink nil))
              (t (push x (items m)))))))
  nil)

(defmethod process-items-update ((m image-message))
  (let ((direction (case (first (items m))
                     (:route-direction *route-direction*)
                     (:point-direction *point-direction*))))
    (when direction
      ;; One arrow: the one of the last showing goes.
      (setf (images m)
            (cons (make-direction-arrow-image :resource-id (route-direction-sign direction))
                  (remove-if #'direction-arrow-image-p (images m))))))
  (dolist (image (images m))
    (setf (image-distance image) (or (next-manoeuvre-distance-copy image) *current-key-point-distance*)
          (image-text image) (format-distance (image-distance image))))
  nil)

(defmethod process-items-update ((m text-message))
  (setf (text m)
        (apply #'concatenate 'string
               (mapcar #'(lambda (x)
                           (cond ((stringp x) x)
                                 ((eq x :next-manoeuvre-marker) "")
                                 ((and x (symbolp x)) (symbol-name x))
                                 ((numberp x) (format nil "~a" x))
                                 ((and (consp x) (eq (first x) :next-edge-name))
                                  (multiple-value-bind (name tid) (lookaround-name (second x))
                                    (setf (edge-tid m) tid)
                                    (if (stringp name) name "")))
                                 (t "")))
                       (expand-items m))))
  nil)
