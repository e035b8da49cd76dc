;;;; Goals of the manoeuvre rules that set the message engine's state for
;;;; the current manoeuvre: (priority p), (standalone [s]) and
;;;; (messages [specs [:next-manoeuvre-silent]]). They compile into
;;;; assignments of the engine's variables (package CL-USER, where the
;;;; rules are written), never into calls: no binding, no choice point, and
;;;; nothing is undone when a later goal fails.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "PAIPROLOG")

(defun constant-arg-code (arg bindings)
  ;; The constant of a goal argument, carried by the code itself.
  (let* ((code (compile-arg arg bindings))
         (value (if (starts-with code 'quote) (second code) code)))
    (if (and (symbolp value) (not (constantp value)))
        `',value
        value)))

(def-prolog-compiler-macro cl-user::priority (goal body cont bindings)
  `(progn (setf cl-user::*current-manoeuvre-priority*
                ,(constant-arg-code (second goal) bindings))
          ,(compile-body body cont bindings)))

(def-prolog-compiler-macro cl-user::standalone (goal body cont bindings)
  `(progn (setf cl-user::*current-manoeuvre-standalone*
                ,(if (= (relation-arity goal) 1)
                     (constant-arg-code (second goal) bindings)
                     t))
          ,(compile-body body cont bindings)))

(def-prolog-compiler-macro cl-user::messages (goal body cont bindings)
  (let ((args (args goal)))
    `(progn
       ,@(when (eq (second args) :next-manoeuvre-silent)
           '((setf cl-user::*next-manoeuvre-silent* t)))
       ,(if (null args)
            '(setf cl-user::*current-manoeuvre-messages* nil)
            `(setf cl-user::*current-manoeuvre-messages*
                   (unless cl-user::*disable-make-message*
                     (mapcar #'cl-user::make-message
                             (deref-exp ,(compile-arg (first args) bindings))))))
       ,(compile-body body cont bindings))))
