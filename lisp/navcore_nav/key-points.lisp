;;;; The key-point store, the module's helpers and its logging macros, and
;;;; the clause wrapper the rule base is compiled with.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "CL-USER")

;;; ---------------------------------------------------------------------
;;; The key-point store: *key-points* is a simple vector with one slot per
;;; key point of the route, NIL until route guidance was asked for it.

(defun valid-1d-array-index-p (array i)
  (and (integerp i) (<= 0 i) (< i (length array))))

(defun valid-key-point-index-p (i)
  (and *key-points* (valid-1d-array-index-p *key-points* i)))

(defun key-point-exists (i)
  (when (valid-key-point-index-p i)
    (svref *key-points* i)))

(defun get-key-point (i)
  (cond ((null *key-points*)
         (format t "~&;;; Warning: *key-points* nil in get-key-point ~a~%" i)
         nil)
        ((not (valid-key-point-index-p i))
         (format t "~&;;; Warning: invalid index (~A) passed to get-key-point~%" i)
         nil)
        (t
         (or (svref *key-points* i)
             (setf (svref *key-points* i) (retrieve-key-point i))))))

(defun current-key-point ()
  (get-key-point *current-key-point-index*))

;;; ---------------------------------------------------------------------
;;; Vector helpers.

(defun asome (pred vector)
  (loop for x across vector
        for value = (funcall pred x)
        when value return value))

(defun aevery (pred vector)
  (loop for x across vector
        unless (funcall pred x) return nil
        finally (return t)))

(defun anotany (pred vector)
  (loop for x across vector
        when (funcall pred x) return nil
        finally (return t)))

;;; ---------------------------------------------------------------------
;;; Logging and timing.

(defun se-log-tr1 (level control &rest args)
  (when *log-enabled*
    (let ((text (apply #'format nil control args)))
      (if *console-log-enabled*
          (format t "~&~a~%" text)
          (se-log level text))))
  nil)

;;; Tracing is compiled out: the three levels log nothing.
(defmacro se-log-tr (level &rest args)
  (declare (ignore level args))
  nil)
(defmacro log-info (&rest args) `(se-log-tr +se-log-info+ ,@args))
(defmacro log-warn (&rest args) `(se-log-tr +se-log-warn+ ,@args))
(defmacro log-error (&rest args) `(se-log-tr +se-log-error+ ,@args))

(defmacro debug-banner1 (&rest args)
  `(update-debug-banner (format nil ,@args)))
(defmacro debug-banner (&rest args)
  (declare (ignore args))
  nil)

(defun perf-msg-indent ()
  (make-string (* 2 (max 0 (1- *perf-msg-level*))) :initial-element #\Space))

;;; Runs BODY between two lines naming it, the second with the time taken.
(defmacro perf-msg1 (name &body body)
  (let ((start (gensym "START")) (label (gensym "NAME")))
    `(let* ((*perf-msg-level* (1+ *perf-msg-level*))
            (,label ,name)
            (,start (query-perf-counter)))
       (format t "~&;;; ~a+~a~%" (perf-msg-indent) ,label)
       (multiple-value-prog1 (progn ,@body)
         (format t "~&;;; ~a-~a, elapsed ~3,2fms~%" (perf-msg-indent) ,label
                 (/ (* 1000.0 (- (query-perf-counter) ,start)) (query-perf-counter-frequency)))))))

(defmacro perf-msg (name &body body)
  (declare (ignore name))
  `(progn ,@body))

;;; ---------------------------------------------------------------------
;;; The clause wrapper of the compiled rule base. A clause of defpoint/1
;;; (one manoeuvre rule) starts from a clean manoeuvre state, and an error
;;; in it is reported and fails that rule only, so that the next rule is
;;; tried; every other clause is its body alone.

(defmacro paiprolog::wrap-clause (name &body body)
  (if (eq name 'paiprolog::defpoint/1)
      `(let ((*current-manoeuvre-standalone* nil)
             (*current-manoeuvre-next-manoeuvre* nil)
             (*current-manoeuvre-next-manoeuvre-distance* 0)
             (*next-manoeuvre-silent* nil))
         (handler-case (progn ,@body)
           (t (condition)
             (format t "~&;;; Error: ~A in ~A ~A~%" condition 'paiprolog::defpoint/1 paiprolog::*trail*)
             nil)))
      `(progn ,@body)))
