;;;; Binding lists: association lists of (variable . value), where the
;;;; variables are symbols whose names begin with "?". The clause compiler
;;;; keeps its compile-time bindings in them; the pattern matcher and the
;;;; binding-list unifier answer with them.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "PAIPROLOG")

;;; Failure of a match or unification.
(defconstant fail nil)

;;; Success without bindings. Dropped when the first real binding is added,
;;; so it is recognised by EQ.
(defconstant no-bindings '((t . t)))

(eval-when (:compile-toplevel :load-toplevel :execute)

  (defun variable-p (x)
    "X is a symbol whose name begins with ?."
    (and (symbolp x)
         (let ((name (symbol-name x)))
           (and (> (length name) 0) (char= (char name 0) #\?)))))

  (defun make-binding (var val) (cons var val))
  (defun binding-var (binding) (car binding))
  (defun binding-val (binding) (cdr binding))

  (defun get-binding (var bindings)
    "The pair of VAR in BINDINGS."
    (assoc var bindings))

  (defun lookup (var bindings)
    "The value of VAR in BINDINGS."
    (binding-val (get-binding var bindings)))

  (defun extend-bindings (var val bindings)
    (cons (make-binding var val)
          (if (eq bindings no-bindings) nil bindings))))

(defun match-variable (var input bindings)
  "BINDINGS with VAR bound to INPUT; FAIL when VAR already has another value."
  (let ((binding (get-binding var bindings)))
    (cond ((not binding) (extend-bindings var input bindings))
          ((equal input (binding-val binding)) bindings)
          (t fail))))
