;;;; Clauses and goals as the engine stores and reads them.
;;;;
;;;; A clause is (head . body); the clauses of a predicate symbol, of every
;;;; arity, are kept in order in its property CLAUSES.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "PAIPROLOG")

(defun clause-head (clause) (first clause))
(defun clause-body (clause) (rest clause))

(defun get-clauses (pred) (get pred 'clauses))

(defun predicate (relation)
  "The predicate symbol of a goal: a list goal's first element, or the goal."
  (if (consp relation) (first relation) relation))

(defun args (x)
  "The arguments of a goal."
  (if (consp x) (rest x) nil))
