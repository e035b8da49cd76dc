;;;; The clause interpreter: proves goals against the stored clauses by
;;;; renaming each clause apart and unifying over binding lists. The
;;;; guidance rules run compiled; this is for Lisp code that wants an
;;;; answer as a binding list.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "PAIPROLOG")

(defun prove-all (goals bindings)
  "The bindings under which all GOALS hold, or FAIL."
  (cond ((eq bindings fail) fail)
        ((null goals) bindings)
        (t (prove (first goals) bindings (rest goals)))))

(defun prove (goal bindings other-goals)
  "The first bindings under which GOAL and then OTHER-GOALS hold, or FAIL.
A predicate whose CLAUSES property is a function is proved by calling it
with the goal's arguments, the bindings and the other goals."
  (let ((clauses (get-clauses (predicate goal))))
    (if (listp clauses)
        (some #'(lambda (clause)
                  (let ((new-clause (rename-variables clause)))
                    (prove-all (append (clause-body new-clause) other-goals)
                               (unify goal (clause-head new-clause) bindings))))
              clauses)
        (funcall clauses (args goal) bindings other-goals))))

(defun rename-variables (x)
  "X with each variable replaced by a fresh uninterned symbol named after
it, the same one for all its occurrences; each anonymous ? gets one of its
own."
  (let ((renamed '()))
    (labels ((walk (x)
               (cond ((eq x '?) (gensym "?"))
                     ((variable-p x)
                      (let ((pair (assoc x renamed)))
                        (if pair
                            (cdr pair)
                            (let ((new (gensym (symbol-name x))))
                              (push (cons x new) renamed)
                              new))))
                     ((atom x) x)
                     (t (reuse-cons (walk (car x)) (walk (cdr x)) x)))))
      (walk x))))
