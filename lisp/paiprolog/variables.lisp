;;;; Logic variables of the compiled clauses and the trail.
;;;;
;;;; A variable is bound destructively; every binding is recorded on
;;;; *TRAIL* so that backtracking can undo it. Chains of variables bound to
;;;; variables are followed by dereferencing.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "PAIPROLOG")

;;; The binding of a free variable, compared with EQ.
(defconstant unbound "Unbound")

;;; The last number given to a variable.
(defvar *var-counter* 0)

;;; Every variable bound since the last reset, oldest first. Below the fill
;;; pointer every variable is bound.
(defvar *trail* (make-array 200 :fill-pointer 0 :adjustable t))

;;; (?) makes a fresh free variable numbered by the counter; MAKE-VAR takes
;;; :NAME and :BINDING. The name is only printed.
(defstruct (var (:constructor ? ())
                (:constructor make-var)
                (:print-function print-var))
  (name (incf *var-counter*))
  (binding unbound))

(declaim (inline bound-p))
(defun bound-p (var)
  (not (eq (var-binding var) unbound)))

(defmacro deref (exp)
  "The final value of the place EXP, each step of the chain written back
into the place."
  `(progn (loop while (and (var-p ,exp) (bound-p ,exp))
                do (setf ,exp (var-binding ,exp)))
          ,exp))

(defmacro deref-safe (exp)
  "The final value of EXP, leaving the place as it is."
  (let ((x (gensym "X")))
    `(let ((,x ,exp))
       (deref ,x))))

(defun print-var (var stream depth)
  ;; A bound variable shows what it stands for, a free one ?NUMBER.
  (let ((value (deref-safe var)))
    (cond ((and *print-level* (>= depth *print-level*))
           (format stream "?~a" (var-name var)))
          ((var-p value)
           (format stream "?~a" (var-name value)))
          (t (write value :stream stream)))))

(defun set-binding! (var value)
  "Bind VAR to VALUE and record VAR on the trail; a variable is never bound
to itself. Always T."
  (unless (eq var value)
    (vector-push-extend var *trail*)
    (setf (var-binding var) value))
  t)

(defun undo-bindings! (old-trail)
  "Free the variables bound since the trail's fill pointer was OLD-TRAIL."
  (loop until (= (fill-pointer *trail*) old-trail)
        do (setf (var-binding (vector-pop *trail*)) unbound))
  nil)

(defun unify! (x y)
  "Unify X and Y by binding their variables; true on success. No occurs
check. On failure the bindings already made stay on the trail: the caller
undoes them."
  (loop
    (deref x)
    (deref y)
    (cond ((eql x y) (return t))
          ((var-p x) (return (set-binding! x y)))
          ((var-p y) (return (set-binding! y x)))
          ((and (consp x) (consp y))
           (unless (unify! (car x) (car y))
             (return nil))
           (setf x (cdr x)
                 y (cdr y)))
          (t (return nil)))))

(defun deref-exp (exp)
  "EXP with every variable replaced by its final value; unchanged cells are
kept."
  (if (atom (deref exp))
      exp
      (reuse-cons (deref-exp (car exp))
                  (deref-exp (cdr exp))
                  exp)))

(defun deref-equal (x y)
  "X and Y are the same term once dereferenced. Binds nothing."
  (loop
    (deref x)
    (deref y)
    (cond ((eql x y) (return t))
          ((and (consp x) (consp y))
           (unless (deref-equal (car x) (car y))
             (return nil))
           (setf x (cdr x)
                 y (cdr y)))
          (t (return nil)))))

(defun sublis-sharing (alist tree)
  ;; SUBLIS that keeps every cell whose parts are unchanged.
  (let ((pair (assoc tree alist)))
    (cond (pair (cdr pair))
          ((atom tree) tree)
          (t (reuse-cons (sublis-sharing alist (car tree))
                         (sublis-sharing alist (cdr tree))
                         tree)))))

(defun deref-copy (exp)
  "A copy of EXP that later bindings and undoing leave alone: every
variable is replaced by its final value, and each distinct free variable
by one fresh variable shared by all its occurrences. Cells without
variables are kept."
  (let ((exp (deref-exp exp)))
    (sublis-sharing (mapcar #'(lambda (var) (cons (deref var) (?)))
                            (unique-find-anywhere-if #'var-p exp))
                    exp)))

;;; A variable is a structure, never a list cell: clause code tells terms
;;; apart by that. The check leaves the counter as it was.
(let ((*var-counter* *var-counter*))
  (assert (not (consp (?)))))
