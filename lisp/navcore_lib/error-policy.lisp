;;;; The error policy of the whole Lisp side: an error that the code raising
;;;; it does not handle is logged with a backtrace and the dynamic bindings,
;;;; and then ends the engine's current call into Lisp by a throw to
;;;; NAVCORE-PROTECT-TAG, the catch frame every such call runs in.
;;;;
;;;; SE-LOG is an engine function, defined before this module runs.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "CL-USER")

;;; Log lines are single lines: the pretty printer would break long
;;; conditions and values over several.
(setq *print-pretty* nil)

(declaim (ftype function se-log))

;;; Frames the backtrace names, innermost first. Reaching a frame costs
;;; time in its distance from the top, so listing all of the hundreds of
;;; thousands of frames of a runaway recursion would hold up the engine
;;; for minutes; the rest is counted in one last line.
(defparameter *backtrace-frame-limit* 100)

(defun print-backtrace ()
  ;; Frames are printed as they are: cycle detection is not worth its cost
  ;; in an error path.
  (let ((*print-circle* nil))
    (se-log 1 (format nil ";;; Backtrace:"))
    (do ((i (si::ihs-top) (si::ihs-prev i))
         (n 0 (1+ n)))
        ((< i si::*ihs-base*))
      (when (>= n *backtrace-frame-limit*)
        (se-log 1 (format nil " > ... (~D frames more)" (1+ (- i si::*ihs-base*))))
        (return))
      (se-log 1 (format nil "~:[~; >~] ~S (~A)" (plusp n) (si::ihs-fname i) i))))
  nil)

(defun print-bindings ()
  (let ((*print-circle* nil))
    (se-log 1 (format nil "~&;;; Variable bindings:~%"))
    (dotimes (i (si::bds-top))
      (se-log 1 (format nil "~&;;; ~A: ~A ~A~%" i (si::bds-var i) (si::bds-val i)))))
  nil)

(defun navcore-debugger-hook (condition hook)
  (se-log 3 (format nil "ecl: error: ~a ~a" condition hook))
  (print-backtrace)
  (print-bindings)
  (throw 'navcore-protect-tag nil))

(setq *debugger-hook* #'navcore-debugger-hook)
