;;;; Symbols built from parts: predicate function names such as PLACE/3.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "PAIPROLOG")

;;; An engine function, defined in CL-USER before the module runs. Fixnums
;;; are turned into digits without the Lisp printer: names are built at
;;; every compilation and every call of a constructed goal.
(declaim (ftype function cl-user::itoa))

(eval-when (:compile-toplevel :load-toplevel :execute)

  (defun part-text (part)
    (etypecase part
      (cl:symbol (symbol-name part))
      (string part)
      (fixnum (cl-user::itoa part))
      (number (princ-to-string part))))

  (defun concatenate-symbols-or-strings (&rest parts)
    "The texts of PARTS (symbols, strings, numbers) joined."
    (let ((texts (mapcar #'part-text parts)))
      (apply #'concatenate 'string texts)))

  (defun symbol (&rest parts)
    "The symbol of PAIPROLOG named by the joined PARTS, whatever the
current package."
    (values (intern (apply #'concatenate-symbols-or-strings parts) "PAIPROLOG")))

  (defun new-symbol (&rest parts)
    "A fresh uninterned symbol named by the joined PARTS."
    (make-symbol (apply #'concatenate-symbols-or-strings parts))))

(defun make-predicate (symbol arity)
  "The name of the function that proves SYMBOL with ARITY arguments."
  (symbol symbol '/ arity))
