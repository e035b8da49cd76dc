;;;; Stand-ins for the engine functions route guidance gives the message
;;;; engine, for the Lisp tests of the engine: each records its calls, the
;;;; key points come from a vector the test builds, street names from a
;;;; table, clip lengths from a table.

(in-package :cl-user)

(defvar *engine-calls* '())
(defun engine-calls () (reverse *engine-calls*))
(defun clear-engine-calls () (setf *engine-calls* '()))
(defun note-call (&rest call) (push call *engine-calls*) t)
(defun calls-named (name) (remove-if-not #'(lambda (c) (eq (first c) name)) (engine-calls)))

;;; Key points as route guidance would give them.
(defvar *route-key-points* #())
(defun retrieve-key-point (i)
  (note-call 'retrieve-key-point i)
  (and (< -1 i (length *route-key-points*)) (svref *route-key-points* i)))

(defun add-marker (index distance kind text) (note-call 'add-marker index distance kind text) t)

;;; (index lat lon) -> distance from the place in metres.
(defvar *place-distances* '())
(defun key-point-place-p (index lat lon max-distance)
  (let ((d (third (find-if #'(lambda (e) (and (= (first e) index) (equal (second e) (list lat lon))))
                           *place-distances*))))
    (and d (< d max-distance))))

;;; distance -> (name tid)
(defvar *street-names* '())
(defun lookaround-name-internal (index distance)
  (note-call 'lookaround-name-internal index distance)
  (let ((entry (assoc distance *street-names*)))
    (values (second entry) (third entry))))

(defvar *clip-lengths* (make-hash-table :test 'equal))
(defun audio-sink-length (path)
  (note-call 'audio-sink-length path)
  (let ((name (subseq path (1+ (position #\/ path :from-end t)))))
    (gethash (subseq name 0 (position #\. name :from-end t)) *clip-lengths* 0)))

(defun audio-sink-clear () (note-call 'audio-sink-clear))
(defun audio-sink-push (path) (note-call 'audio-sink-push path))
(defun audio-sink-push-pause (seconds) (note-call 'audio-sink-push-pause seconds))
(defun audio-sink-play () (note-call 'audio-sink-play))
(defun audio-sink-stop () (note-call 'audio-sink-stop))

;;; Resource ids the bitmap sink does not have.
(defvar *missing-banners* '())
(defun bitmap-sink-clear () (note-call 'bitmap-sink-clear))
(defun bitmap-sink-push (resource distance blink opacity)
  (note-call 'bitmap-sink-push resource distance blink opacity)
  (not (member resource *missing-banners* :test #'equal)))
(defun bitmap-sink-show () (note-call 'bitmap-sink-show))
(defun bitmap-sink-hide () (note-call 'bitmap-sink-hide))
(defun text-sink-show (tid) (note-call 'text-sink-show tid))
(defun text-sink-hide () (note-call 'text-sink-hide))
(defun update-debug-banner (text) (note-call 'update-debug-banner text))
(defun set-view-control-values (scale proj) (note-call 'set-view-control-values scale proj))

;;; ---------------------------------------------------------------------
;;; Routes.

(defun edge (&rest args &key (length 100) (from 0) (to 0) &allow-other-keys)
  (apply #'make-route-edge :route-edge-length length :heading-from from :heading-to to
         (loop for (k v) on args by #'cddr
               unless (member k '(:length :from :to)) append (list k v))))

;;; Key points 0..n along a line: LENGTHS are the edges between them;
;;; MANOEUVRES an alist of (index . manoeuvre).
(defun line-route (lengths &key manoeuvres)
  (let* ((edges (mapcar #'(lambda (l) (edge :length l)) lengths))
         (n (1+ (length lengths)))
         (points (loop for i below n
                       collect (make-key-point :index i
                                               :route-in (if (> i 0) (nth (1- i) edges))
                                               :route-out (nth i edges)
                                               :manoeuvre (cdr (assoc i manoeuvres))))))
    (install-route points)))

(defun install-route (points)
  (setf *route-key-points* (coerce points 'vector)
        *key-points* (make-array (length points) :initial-element nil)
        *current-key-point-index* 0
        *current-pass-number* 1)
  (clear-engine-calls)
  points)

(defun manoeuvre-named (name &rest args)
  (apply #'make-manoeuvre :name name :priority 1 args))

(defmacro output-of (&body body)
  `(with-output-to-string (*standard-output*) ,@body))

;;; Every test starts with the clip cache empty.
(clrhash *voice-clip-length-cache*)

;;; SE-LOG is the engine's own; a test records what reaches it for a while.
(defvar *se-log-lines* '())
(defmacro with-se-log-recorded (&body body)
  `(let ((old (fdefinition 'se-log)))
     (setf *se-log-lines* '())
     (unwind-protect
          (progn (setf (fdefinition 'se-log)
                       #'(lambda (level text) (push (list level text) *se-log-lines*) t))
                 ,@body)
       (setf (fdefinition 'se-log) old))))
