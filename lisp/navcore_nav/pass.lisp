;;;; The rule pass: route guidance calls match-point for one key point at
;;;; a time; the rule base's match-point/0 tries every manoeuvre rule and a
;;;; rule that holds hands its manoeuvre to receive-point. The key point
;;;; keeps the manoeuvre of the highest priority and its messages in
;;;; display order.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "CL-USER")

(defun message-class-rank (message)
  (or (get (type-of message) 'message-class-rank) 0))

;;; The key point's messages: control, text, image, voice, each class by
;;; falling priority; equal ones keep the rule base's order.
(defun process-messages ()
  (let* ((kp (current-key-point))
         (m (and kp (manoeuvre kp))))
    (when m
      (setf (key-point-messages kp)
            (stable-sort (copy-list (messages m))
                         #'(lambda (a b)
                             (let ((ra (message-class-rank a))
                                   (rb (message-class-rank b)))
                               (or (> ra rb)
                                   (and (= ra rb)
                                        (> (message-priority a) (message-priority b)))))))))
    nil))

;;; How far before the point the driver turns off: the smallest negative
;;; off-distance of the manoeuvre's own image messages, 0 without one.
(defun min-turnoff-distance (manoeuvre)
  (let ((least 0))
    (dolist (m (messages manoeuvre) least)
      (when (and (image-message-p m)
                 (not (next-manoeuvre-only m))
                 (numberp (off-distance m))
                 (< (off-distance m) least))
        (setf least (off-distance m))))))

(defun receive-point (rule)
  (let ((kp (current-key-point)))
    (when kp
      (setf (matched-rules kp) (adjoin rule (matched-rules kp)))
      (when (or (null (manoeuvre kp))
                (>= *current-manoeuvre-priority* (priority (manoeuvre kp))))
        (let* ((s *current-manoeuvre-standalone*)
               (current (or (eq s :current) (eq s t)))
               (next (or (eq s :next) (eq s t)))
               (m (make-manoeuvre :name rule
                                  :priority *current-manoeuvre-priority*
                                  :messages *current-manoeuvre-messages*
                                  :next-manoeuvre (if current nil *current-manoeuvre-next-manoeuvre*)
                                  :next-manoeuvre-distance
                                  (if current nil *current-manoeuvre-next-manoeuvre-distance*)
                                  :standalone-current current
                                  :standalone-next next)))
          (dolist (message (messages m))
            (setf (message-manoeuvre message) m))
          (setf (manoeuvre kp) m)))))
  (setf *current-manoeuvre-standalone* nil
        *current-manoeuvre-next-manoeuvre* nil
        *current-manoeuvre-next-manoeuvre-distance* nil
        *next-manoeuvre-silent* nil)
  nil)

(defun run-rules ()
  (handler-case (paiprolog::match-point/0 #'paiprolog::ignore)
    (t (condition)
      (format t "~&;;; Error: ~A in match-point/0~%;;; Point stack: ~A~%" condition *point-stack*))))

(defun match-point (force)
  (unless *key-points*
    (format t "~&nil *key-points* passed to match-point~%"))
  (let* ((stored (key-point-exists *current-key-point-index*))
         (kp (get-key-point *current-key-point-index*)))
    (when (and kp (or (null stored) (> *current-pass-number* (pass-done kp))))
      (setf (fill-pointer paiprolog::*trail*) 0
            paiprolog::*var-counter* 0)
      (setf (matched-rules kp) nil)
      (let ((deps (specific-pass-dependencies *current-pass-number* kp))
            (*current-manoeuvre-priority* 0)
            (*current-manoeuvre-messages* nil)
            (*current-manoeuvre-next-manoeuvre* nil)
            (*current-manoeuvre-next-manoeuvre-distance* 0)
            (*next-manoeuvre-silent* nil)
            (*current-manoeuvre-standalone* nil)
            (*disable-make-message* nil))
        ;; A key point evaluated before is only evaluated again when this
        ;; pass has a dependency of its own or the engine forces it.
        (unless (and (null deps) (null force) (>= (pass-done kp) 0))
          ;; The route's start is never given to the rules.
          (when (> *current-key-point-index* 0)
            (run-rules))
          (process-messages)
          (when (and *current-manoeuvre-next-manoeuvre* *next-manoeuvre-silent*)
            (setf (messages *current-manoeuvre-next-manoeuvre*) nil)))
        (setf (pass-done kp) *current-pass-number*)))
    (let ((m (and kp (manoeuvre kp))))
      (when m
        (setf *current-manoeuvre-name* (name m)
              *current-manoeuvre-min-turnoff-distance* (min-turnoff-distance m))
        (messages m)))))

;;; The key points already fetched that have a manoeuvre, and their
;;; messages, as map markers.
(defun message-marker-class (message)
  (typecase message
    (voice-message :voice)
    (image-message :image)
    (text-message :text)
    (control-message :control)
    (t #\?)))

(defun process-markers ()
  (when *key-points*
    (dotimes (i (length *key-points*))
      (let* ((kp (svref *key-points* i))
             (m (and kp (manoeuvre kp))))
        (when m
          (add-marker i 0 :key-point (format nil "(P~a) ~a" i (name m)))
          (dolist (message (key-point-messages kp))
            (add-marker i (base-distance message) :message
                        (format nil "(P~a) -~am ~a ~a" i (base-distance message)
                                (message-marker-class message) (items message))))))))
  nil)
