;;;; The clause database, the definition macro <-, the compilation drivers
;;;; and top-level queries with ?-.
;;;;
;;;; Clauses live on the property CLAUSES of their predicate symbol; a
;;;; changed predicate is compiled again before the next query runs.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "PAIPROLOG")

;;; Each file of the module is compiled on its own: the switches this file
;;; binds must be known special here, or the bindings would be lexical.
(declaim (special *compiled-prolog-output* *intern-?-symbols* *enable-compilation*))

;;; Every predicate symbol that ever received a clause, most recent first.
(defvar *db-predicates* nil)

;;; Predicate symbols whose clauses changed since they were compiled.
(defvar *uncompiled* nil)

;;; The answers of the last top-level query, each (name value), most recent
;;; first.
(defvar *top-level-prove-bindings*)

(defmacro <- (&rest clause)
  "Add a clause; variables used once become anonymous."
  `(add-clause ',(make-anonymous clause)))

(defun add-clause (clause &key asserta)
  "Store CLAUSE last (or first with ASSERTA) among its predicate's clauses.
Returns the predicate symbol."
  (let ((pred (predicate (clause-head clause))))
    (assert (and (symbolp pred) (not (variable-p pred))))
    (pushnew pred *db-predicates*)
    (pushnew pred *uncompiled*)
    (setf (get pred 'clauses)
          (if asserta
              (cons clause (get-clauses pred))
              (append (get-clauses pred) (list clause))))
    pred))

(defun retract-clause (clause)
  "Remove every stored clause EQUAL to CLAUSE."
  (let ((pred (predicate (clause-head clause))))
    (assert (and (symbolp pred) (not (variable-p pred))))
    (pushnew pred *uncompiled*)
    (setf (get pred 'clauses)
          (remove clause (get-clauses pred) :test #'equal))))

(defun clear-predicate (predicate)
  "Forget the clauses of PREDICATE; its compiled functions stay defined
until it is compiled again."
  (setf (get predicate 'clauses) nil))

(defun clear-db ()
  (mapc #'clear-predicate *db-predicates*))

;;; The exported name is the lower-case one.
(setf (symbol-function '|clear-db|) #'clear-db)

(defun clauses-with-arity (clauses test arity)
  (find-all arity clauses
            :key #'(lambda (clause) (relation-arity (clause-head clause)))
            :test test))

;;; Compilation drivers.

(defun prolog-compile (symbol &optional (clauses (get-clauses symbol)))
  "Compile the clauses of SYMBOL, one function per arity."
  (unless (null clauses)
    (let ((arity (relation-arity (clause-head (first clauses)))))
      (compile-predicate symbol arity (clauses-with-arity clauses #'= arity))
      (prolog-compile symbol (clauses-with-arity clauses #'/= arity)))))

(defun prolog-compile-symbols (&optional (symbols *uncompiled*))
  (mapc #'prolog-compile symbols)
  (setf *uncompiled* (set-difference *uncompiled* symbols)))

(defun prolog-batch-compile-symbols (&optional (file "prolog-kb.lisp") &key (compile t))
  "Write every predicate of the database to FILE as Lisp source (also
defining it here), then, with COMPILE, run the file compiler on FILE.
Returns what the file compiler returned, or NIL."
  (let ((*enable-compilation* nil)
        (*intern-?-symbols* t))
    (with-open-file (out file :direction :output
                              :if-exists :supersede :if-does-not-exist :create)
      ;; Written relative to PAIPROLOG, so that the text reads back into
      ;; the same code.
      (with-standard-io-syntax
        (let ((*package* (find-package "PAIPROLOG"))
              (*print-pretty* t)
              (*print-readably* nil)
              (*compiled-prolog-output* out))
          (format out ";;;; Prolog predicates compiled to Lisp.~%~%~S~%~%"
                  '(in-package "PAIPROLOG"))
          (mapc #'prolog-compile *db-predicates*)))))
  (when compile
    (compile-file file)))

;;; Queries.

(defun replace-?-vars (exp)
  "EXP with each ? made a variable of its own."
  (cond ((anonymous-p exp) (gensym "?"))
        ((atom exp) exp)
        (t (reuse-cons (replace-?-vars (first exp))
                       (replace-?-vars (rest exp))
                       exp))))

(defmacro ?- (&rest goals)
  `(top-level-prove ',(replace-?-vars goals)))

(defun top-level-prove (goals)
  "Prove GOALS, printing every solution's variables (or Yes), then No."
  (setf *top-level-prove-bindings* nil)
  (clear-predicate 'top-level-query)
  ;; The variables made for ? are not shown.
  (let ((vars (remove-if-not #'symbol-package (variables-in goals))))
    (add-clause `((top-level-query)
                  ,@goals
                  (show-prolog-vars ,(mapcar #'symbol-name vars) ,vars))))
  (run-prolog 'top-level-query/0 #'ignore)
  (format t "~&No.")
  (values))

(defun run-prolog (procedure cont)
  "Compile what is pending, reset the trail and run PROCEDURE."
  (prolog-compile-symbols)
  (setf (fill-pointer *trail*) 0)
  (setf *var-counter* 0)
  (catch 'top-level-prove
    (funcall procedure cont)))

(defun show-prolog-vars/2 (var-names vars cont)
  (if (null vars)
      (progn
        (format t "~&Yes")
        (force-output)
        (throw 'top-level-prove nil))
      (progn
        (loop for name in var-names
              for var in vars
              do (let ((value (deref-exp var)))
                   (format t "~&~a = ~a" name value)
                   (push (list name value) *top-level-prove-bindings*)))
        (force-output)
        (funcall cont))))

(defun continue-p () t)
