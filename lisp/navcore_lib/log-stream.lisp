;;;; The run time's standard output in the program: a stream that hands
;;;; every finished line to SE-LOG, so that what Lisp code writes there (a
;;;; warning, a failed rule's report) shows in the engine log, one log line
;;;; per output line. The boot points *standard-output* at it.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "CL-USER")

(declaim (ftype function se-log))

(defclass log-line-stream (gray:fundamental-character-output-stream)
  ((line :initform (make-array 120 :element-type 'character :adjustable t :fill-pointer 0)
         :reader log-line-stream-line)))

(defmethod gray:stream-write-char ((stream log-line-stream) char)
  (let ((line (log-line-stream-line stream)))
    (if (char= char #\Newline)
        (progn
          (se-log 1 (coerce line 'simple-string))
          (setf (fill-pointer line) 0))
        (vector-push-extend char line)))
  char)

(defmethod gray:stream-line-column ((stream log-line-stream))
  (fill-pointer (log-line-stream-line stream)))

(defun make-log-line-stream ()
  (make-instance 'log-line-stream))
