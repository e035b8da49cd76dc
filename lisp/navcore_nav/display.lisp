;;;; Showing the messages of the key point ahead: which are due at the
;;;; current distance and speed, at most one of each class at a time, each
;;;; message's state, and the sinks that show them: banners through the
;;;; bitmap sink, street texts through the text sink, voice clips through
;;;; the audio sink, map view changes through the control values.
;;;;
;;;; A message is :pending (new or re-armed), :on (shown) or :off (hidden
;;;; after it was shown; it stays so until re-armed).

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "CL-USER")

;;; ---------------------------------------------------------------------
;;; Sinks.

(defgeneric sink-show-message (message))
(defgeneric sink-update-message (message))
(defgeneric sink-hide-message (message))

(defmethod sink-show-message ((m voice-message))
  (audio-sink-clear)
  (dolist (clip (clip-names m))
    (cond ((member clip '(:next-manoeuvre :next-manoeuvre-marker)))
          ((and (consp clip) (eq (first clip) :pause))
           (audio-sink-push-pause (second clip)))
          (t
           (let ((path (voice-clip-path clip)))
             (when path (audio-sink-push path))))))
  (audio-sink-play))

;;; A banner the sink cannot find shows as the empty banner with a text
;;; naming it, instead of leaving the previous banner up.
(defmethod sink-show-message ((m image-message))
  (bitmap-sink-clear)
  (dolist (image (images m))
    (unless (bitmap-sink-push (resource-id image)
                              (cons (* 1.0 (image-distance image)) (image-text image))
                              (blink-p image)
                              (opacity image))
      (bitmap-sink-push ban_empty
                        (cons 0.0 (format nil "bitmap ~a doesn't exist" (resource-id image)))
                        nil
                        255)))
  (bitmap-sink-show))

(defmethod sink-show-message ((m text-message))
  (text-sink-show (edge-tid m)))

(defmethod sink-show-message ((m control-message))
  (apply #'interpret-control-values (items m)))

(defmethod sink-update-message ((m t)) nil)
;; Its images and distances were made again for this showing.
(defmethod sink-update-message ((m image-message))
  (sink-show-message m))

(defmethod sink-hide-message ((m t)) nil)
(defmethod sink-hide-message ((m image-message))
  (bitmap-sink-hide))
(defmethod sink-hide-message ((m text-message))
  (text-sink-hide))

(defun interpret-control-values (&key scale proj)
  (set-view-control-values scale proj))

;;; ---------------------------------------------------------------------
;;; States.

(defun show-message (m)
  (case (message-state m)
    (:pending (sink-show-message m) (setf (message-state m) :on) t)
    (:on (sink-update-message m) t)
    (t nil)))

(defun hide-message (m)
  (when (eq (message-state m) :on)
    (setf (message-state m) :off)
    (sink-hide-message m)
    t))

(defun reset-message (m)
  (when (eq (message-state m) :off)
    (setf (message-state m) :pending)))

(defun in-speed-range-p (m)
  (let ((range (speed-range m)))
    (or (null range)
        (< (first range) *current-speed* (second range)))))

;;; Shows what is due of the messages of key point INDEX at DISTANCE metres
;;; from it and hides what the vehicle has passed; gives the number of
;;; messages shown.
(defun commit-messages (index distance)
  (let* ((*commit-key-point-index* index)
         (*commit-key-point* (get-key-point index))
         (*commit-messages-distance* distance)
         (shown-classes '())
         (count 0)
         (previous-voice-on nil))
    (when *commit-key-point*
      (dolist (m (key-point-messages *commit-key-point*))
        (unless (next-manoeuvre-only m)
          (let ((on (message-on-distance m))
                (off (off-distance m)))
            (when (process-items-p m)
              (process-items m)
              (setf (process-items-p m) nil))
            (when (and (<= off distance on)
                       (not (member (type-of m) shown-classes))
                       (in-speed-range-p m))
              (process-items-update m)
              ;; A voice message waits while it would still be playing,
              ;; with 3 s to spare, where the one before it is due.
              (unless (and (voice-message-p m)
                           previous-voice-on
                           (< distance (+ previous-voice-on
                                          (* *current-speed* (+ (message-length m) 3000) 0.001))))
                (when (show-message m)
                  (push (type-of m) shown-classes)
                  (incf count))))
            (when (and (< distance off) (eq (message-state m) :on))
              (setf (message-state m) :off)
              (sink-hide-message m))
            (when (and (voice-message-p m) (in-speed-range-p m))
              (setf previous-voice-on on))))))
    count))

(defun hide-all-messages (index)
  (let ((kp (get-key-point index)))
    (when kp
      (dolist (m (key-point-messages kp))
        (when (eq (message-state m) :on)
          (setf (message-state m) :off)
          (sink-hide-message m)))))
  nil)

(defun reset-messages (index)
  (let ((kp (get-key-point index)))
    (when kp
      (dolist (m (key-point-messages kp))
        (reset-message m))))
  nil)

(defun hide-all-message-sinks ()
  (text-sink-hide)
  (bitmap-sink-clear)
  (bitmap-sink-hide)
  (audio-sink-stop)
  (audio-sink-clear))

;;; One-off messages (route start, finish, leaving the route).
(defun show-special-case-message (specs)
  (handler-case
      (dolist (spec specs)
        (let ((m (make-message spec)))
          (process-items m)
          (process-items-update m)
          (show-message m)))
    (t (condition)
      (format t "~&;;; Error: ~A in show-special-case-message (items ~A)~%" condition specs)))
  nil)

(defun show-direction-sign (angle distance)
  (bitmap-sink-clear)
  (bitmap-sink-push (route-direction-sign angle)
                    (cons (* 1.0 distance) (format-distance distance))
                    nil
                    *default-image-message-opacity*)
  (bitmap-sink-show))

(defun show-straight-ahead-sign (distance)
  (bitmap-sink-clear)
  (bitmap-sink-push ban_turn_180
                    (cons (* 1.0 distance) (straight-ahead-sign-format-distance distance))
                    nil
                    *default-image-message-opacity*)
  (bitmap-sink-show))

(defparameter *via-banners*
  (vector ban_middle_1 ban_middle_1 ban_middle_2 ban_middle_3 ban_middle_4
          ban_middle_5 ban_middle_6 ban_middle_7 ban_middle_8))

;;; The banner of the next via point for its number on the route.
(defun update-hint-index (n)
  (setf ban_via (if (and (integerp n) (<= 0 n 8))
                    (svref *via-banners* n)
                    ban_middle_9)))
