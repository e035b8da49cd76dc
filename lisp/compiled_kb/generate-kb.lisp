;;;; Compiles the manoeuvre rule base ahead of time:
;;;;
;;;;   ecl --norc --shell generate-kb.lisp -- OUTPUT FILE...
;;;;
;;;; loads the FILEs in order (the Prolog engine, the message engine, whose
;;;; clause wrapper the rules are compiled with, the rule base's vocabulary
;;;; and its rules) and writes every predicate as Lisp source to OUTPUT,
;;;; which the file compiler then checks; the build compiles OUTPUT into the
;;;; rule base's module.

(require 'cmp)

;;; The engine's function that the Prolog engine names predicates with.
(defun cl-user::itoa (n) (princ-to-string n))

(defun generate-kb ()
  (destructuring-bind (output &rest files) (rest (member "--" (ext:command-args) :test #'string=))
    (dolist (file files)
      (load file :external-format :utf-8))
    (let ((*package* (find-package "CL-USER")))
      (multiple-value-bind (fasl warnings-p failure-p)
          (funcall (intern "PROLOG-BATCH-COMPILE-SYMBOLS" "PAIPROLOG") output :compile t)
        (declare (ignore warnings-p))
        (when (or (null fasl) failure-p)
          (format *error-output* "generate-kb: ~a does not compile~%" output)
          (ext:quit 1))))))

(handler-case (generate-kb)
  (error (e)
    (format *error-output* "generate-kb: ~a~%" e)
    (ext:quit 1)))
(ext:quit 0)
