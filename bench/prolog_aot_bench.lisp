;;;; Naive reverse of a 30-element list with the predicates compiled ahead
;;;; of time, as the rule base is built (batch compilation, then the file
;;;; compiler): logical inferences per second. Run by the build's ecl
;;;; program (the running program carries no Lisp compiler):
;;;;
;;;;   ecl --norc --shell bench/prolog_aot_bench.lisp -- lisp/paiprolog WORK-DIR
;;;;
;;;; prolog_bench measures the same reverse evaluated in the program's run
;;;; time.

(require 'cmp)

;;; An engine function of the program, used for predicate names.
(defun cl-user::itoa (n) (princ-to-string n))

(defparameter cl-user::*bench-args* (rest (member "--" (ext:command-args) :test #'string=)))

;;; The engine compiled natively, as in the program.
(ensure-directories-exist (format nil "~a/" (second cl-user::*bench-args*)))
(dolist (file '("package" "names" "auxfns" "bindings" "variables" "patmatch" "unify"
                "clauses" "interp" "compiler" "database" "builtins" "message-goals"))
  (load (compile-file (format nil "~a/~a.lisp" (first cl-user::*bench-args*) file)
                      :output-file (format nil "~a/~a.fas" (second cl-user::*bench-args*) file))))

(in-package "PAIPROLOG")

(<- (nrev () ()))
(<- (nrev (?h . ?t) ?r) (nrev ?t ?rt) (app ?rt (?h) ?r))
(<- (app () ?l ?l))
(<- (app (?h . ?t) ?l (?h . ?r)) (app ?t ?l ?r))

(let ((file (format nil "~a/prolog-nrev-bench.lisp" (second cl-user::*bench-args*))))
  (let ((*compile-verbose* nil) (*compile-print* nil))
    (load (prolog-batch-compile-symbols file :compile t))))

(defparameter *list* (loop for i from 1 to 30 collect i))

(let* ((runs 20000)
       (start (get-internal-real-time)))
  (dotimes (i runs)
    (setf (fill-pointer *trail*) 0)
    (nrev/2 *list* (?) #'ignore))
  (let ((seconds (/ (- (get-internal-real-time) start) internal-time-units-per-second)))
    (format t "~&nrev30 compiled ahead of time: ~,1f ms per 1000 runs, ~,0f logical inferences per second (compiled: ~a)~%"
            (* 1000 (/ seconds (/ runs 1000)))
            (/ (* runs 496) (max seconds 1/1000))
            (compiled-function-p #'nrev/2))))
