;;;; The clause compiler: all clauses of one predicate and arity become one
;;;; Lisp function NAME/ARITY of the arguments and a success continuation.
;;;; Backtracking is the return of that function; a solution is a call of
;;;; the continuation with the bindings in place.
;;;;
;;;; Compile-time bindings are binding lists: (v . v) says that v is a Lisp
;;;; variable of the generated code, (v . term) that v is known to equal
;;;; term, so head unification against known structure needs no run-time
;;;; unification at all.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "PAIPROLOG")

;;; The function being compiled; a cut returns from it.
(defvar *predicate* nil)

(defun relation-arity (relation)
  "The number of arguments of a goal; 0 for a bare symbol."
  (length (args relation)))

(defun self-cons (x) (cons x x))

;;; The anonymous variable, the cut and the inline marker are told by
;;; their names, so that clauses read in any package compile alike.
(defun anonymous-p (x)
  (and (symbolp x) (string= (symbol-name x) "?")))

(defun non-anon-variable-p (x)
  (and (variable-p x) (not (anonymous-p x))))

(defun inline-lisp-p (x)
  "X is the inline marker, a symbol named %."
  (and (symbolp x) (string= (symbol-name x) "%")))

(defun inline-goal-p (x)
  (and (consp x) (inline-lisp-p (first x)) (listp (rest x))))

(defun variables-in (exp)
  "The distinct variables of EXP other than ?, ordered by their last
occurrence."
  (unique-find-anywhere-if #'non-anon-variable-p exp))

;;; Compiler macros: (goal body cont bindings) -> code, or :PASS.

(defun prolog-compiler-macro (name)
  (get name 'prolog-compiler-macro))

(defmacro def-prolog-compiler-macro (name arglist &body body)
  `(setf (get ',name 'prolog-compiler-macro)
         #'(lambda ,arglist .,body)))

(defmacro prolog-%-handler (&rest forms)
  `(progn ,@forms))

;;; An error in a clause is reported and fails that clause only; the next
;;; clause is tried.
(defmacro report-clause-errors (name &body body)
  `(handler-case (progn ,@body)
     (t (condition)
       (format t "~&;;; Error: ~A in ~A ~A~%" condition ',name *trail*)
       nil)))

;;; The wrapper of every compiled clause. Redefined by the message engine,
;;; which reports errors in the manoeuvre rules only.
(defmacro wrap-clause (name &body body)
  `(report-clause-errors ,name ,@body))

;;; Goal classifiers.

(defun goal-cut-p (goal)
  (and (symbolp goal) (string= (symbol-name goal) "!")))
(defun goal-and-p (goal) (starts-with goal 'and))
(defun goal-conjunction-p (goal) (goal-and-p goal))
(defun goal-or-p (goal) (starts-with goal 'or))
(defun goal-if-p (goal) (starts-with goal 'if))
(defun goal-if-then-p (goal)
  (and (goal-if-p goal) (= (length goal) 3)))
(defun goal-if-then-else-p (goal)
  (or (and (goal-or-p goal) (= (length goal) 3) (goal-if-then-p (second goal)))
      (and (goal-if-p goal) (= (length goal) 4))))
(defun goal-disjunction-p (goal)
  (and (goal-or-p goal) (not (goal-if-then-p (second goal)))))

(defun destructure-if-then-else (goal)
  "Test, then and else of an if-then-else goal, as three values."
  (cond ((goal-if-p goal)
         (values (second goal) (third goal) (fourth goal)))
        ((goal-if-then-else-p goal)
         (values (second (second goal)) (third (second goal)) (third goal)))
        (t (error "Goal not an IF-THEN-ELSE: ~S" goal))))

;;; Parameters and bindings.

(defun make-parameters (arity)
  (loop for i from 1 to arity
        collect (if *intern-?-symbols*
                    (symbol '?arg i)
                    (new-symbol '?arg i))))

(defun make-= (x y) `(= ,x ,y))

(defun bind-new-variables (bindings goal)
  "BINDINGS with (v . v) in front for each variable of GOAL not in them."
  (dolist (var (variables-in goal) bindings)
    (unless (get-binding var bindings)
      (push (self-cons var) bindings))))

(defun bind-variables-in (exp bindings)
  (bind-new-variables bindings exp))

(defun follow-binding (var bindings)
  "The last pair of VAR's chain of bindings."
  (let ((b (get-binding var bindings)))
    (if (eq (car b) (cdr b))
        b
        (or (follow-binding (cdr b) bindings) b))))

(defun bind-unbound-vars (parameters exp)
  "EXP inside a LET making a fresh variable for each of its variables other
than PARAMETERS."
  (let ((exp-vars (set-difference (variables-in exp) parameters)))
    (if exp-vars
        `(let ,(mapcar #'(lambda (var) `(,var (?))) exp-vars) ,exp)
        exp)))

;;; Predicates and clauses.

(defun predicate-definition (symbol arity clauses)
  "The DEFUN form of the predicate SYMBOL/ARITY made of CLAUSES."
  (let* ((*predicate* (make-predicate symbol arity))
         (parameters (make-parameters arity)))
    `(defun ,*predicate* (,@parameters cont)
       .,(maybe-add-undo-bindings
          (mapcar #'(lambda (clause)
                      `(wrap-clause ,*predicate*
                                    ,(compile-clause parameters clause 'cont)))
                  clauses)))))

(defun compile-predicate (symbol arity clauses)
  "Define the function of SYMBOL/ARITY from CLAUSES; writes it to
*COMPILED-PROLOG-OUTPUT* when that is a stream. Returns its name."
  (let ((name (make-predicate symbol arity))
        (definition (predicate-definition symbol arity clauses)))
    (when *compiled-prolog-output*
      (format *compiled-prolog-output* "~&;;; ~a/~a~%~:W~%~%" symbol arity definition))
    (eval definition)
    (when *enable-compilation*
      (compile name))
    name))

(defun maybe-add-undo-bindings (codes)
  "One clause as it is; several with the trail undone between them."
  (if (length=1 codes)
      codes
      `((let ((old-trail (fill-pointer *trail*)))
          ,(first codes)
          ,@(loop for code in (rest codes)
                  collect '(undo-bindings! old-trail)
                  collect code)))))

(defun compile-clause (parameters clause cont)
  (bind-unbound-vars
   parameters
   (compile-body (append (mapcar #'make-= parameters (args (clause-head clause)))
                         (clause-body clause))
                 cont
                 (mapcar #'self-cons parameters))))

(defun compile-call (predicate args cont)
  `(,predicate ,@args ,cont))

(defun compile-if (test then)
  (case test
    ((t) then)
    ((nil) nil)
    (otherwise `(if ,test ,then))))

(defun compile-body (body cont bindings)
  "Code proving the goals of BODY and then calling the code CONT."
  (if (null body)
      `(funcall ,cont)
      (let ((goal (first body)))
        (cond
          ((inline-goal-p goal)
           `(when (prolog-%-handler ,(inline-form (second goal) bindings))
              ,(compile-body (rest body) cont (bind-new-variables bindings goal))))
          ((goal-cut-p goal)
           `(progn ,(compile-body (rest body) cont bindings)
                   (return-from ,*predicate* nil)))
          ((goal-conjunction-p goal)
           (compile-body (append (args goal) (rest body)) cont bindings))
          ((goal-if-then-else-p goal)
           (let ((bindings (bind-new-variables bindings goal)))
             (multiple-value-bind (test then else) (destructure-if-then-else goal)
               `(let ((old-trail (fill-pointer *trail*))
                      (cont #'(lambda () ,(compile-body (rest body) cont bindings))))
                  (block nil
                    ,(compile-body (list test)
                                   `#'(lambda ()
                                        ,(compile-body (list then) 'cont bindings)
                                        (return nil))
                                   bindings)
                    (undo-bindings! old-trail)
                    ,(compile-body (list else) 'cont bindings))))))
          ((goal-disjunction-p goal)
           (let ((bindings (bind-new-variables bindings goal)))
             `(let ((old-trail (fill-pointer *trail*))
                    (cont #'(lambda () ,(compile-body (rest body) cont bindings))))
                ,@(maybe-add-undo-list
                   (mapcar #'(lambda (alternative)
                               (compile-body (list alternative) 'cont bindings))
                           (args goal))))))
          ((goal-if-then-p goal)
           (let ((bindings (bind-new-variables bindings goal)))
             `(let ((cont #'(lambda ()
                              ,(compile-body (cons (third goal) (rest body)) cont bindings))))
                (block nil
                  ,(compile-body (list (second goal))
                                 '#'(lambda () (funcall cont) (return nil))
                                 bindings)))))
          (t
           (let* ((macro (prolog-compiler-macro (predicate goal)))
                  (macro-code (if macro
                                  (funcall macro goal (rest body) cont bindings)
                                  :pass)))
             (if (not (eq macro-code :pass))
                 macro-code
                 (let ((bindings (bind-new-variables bindings goal)))
                   (compile-call
                    (make-predicate (predicate goal) (relation-arity goal))
                    (mapcar #'(lambda (arg) (compile-arg arg bindings)) (args goal))
                    (if (null (rest body))
                        cont
                        `#'(lambda () ,(compile-body (rest body) cont bindings))))))))))))

(defun maybe-add-undo-list (codes)
  ;; C1 (undo-bindings! old-trail) C2 (undo-bindings! old-trail) C3 ...
  (cons (first codes)
        (loop for code in (rest codes)
              collect '(undo-bindings! old-trail)
              collect code)))

;;; Arguments.

(defun has-variable-p (x)
  (find-if-anywhere #'(lambda (leaf) (or (variable-p leaf) (inline-lisp-p leaf))) x))

(defun proper-list-p (x)
  (or (null x) (and (consp x) (proper-list-p (rest x)))))

(defun compile-arg (arg bindings)
  "Code that builds the run-time term of the goal argument ARG."
  (cond ((anonymous-p arg) '(?))
        ((and (proper-list-p arg) (inline-goal-p arg))
         `(list 'quote (prolog-%-handler ,(inline-form (second arg) bindings))))
        ((variable-p arg)
         (let ((binding (get-binding arg bindings)))
           (if (and binding (not (eq arg (binding-val binding))))
               (compile-arg (binding-val binding) bindings)
               arg)))
        ((not (has-variable-p arg)) `',arg)
        ((proper-list-p arg)
         `(list .,(mapcar #'(lambda (a) (compile-arg a bindings)) arg)))
        (t `(cons ,(compile-arg (first arg) bindings)
                  ,(compile-arg (rest arg) bindings)))))

;;; Inline Lisp: (% form). The form is built at compile time with each
;;; Prolog variable read through DEREF-SAFE at run time.

(defun quote-variables (exp)
  (cond ((non-anon-variable-p exp) `'(deref-safe ,exp))
        ((atom exp) exp)
        (t (reuse-cons (quote-variables (car exp))
                       (quote-variables (cdr exp))
                       exp))))

(defun inline-form (form bindings)
  (eval (quote-variables (compile-arg form bindings))))

;;; Head and body unification, decided at compile time where the
;;; structure is known. Both return the test code and the new bindings.

;;; Goals built at run time (call/1) hold variables that already exist:
;;; those are unified at run time, never decided here.
(defun has-run-time-variable-p (x)
  (find-if-anywhere #'var-p x))

(defun compile-unify (x y bindings)
  (cond ((or (var-p x) (var-p y))
         (values `(unify! ,(compile-arg x bindings) ,(compile-arg y bindings))
                 (bind-variables-in (list x y) bindings)))
        ((not (or (has-variable-p x) (has-variable-p y)
                  (has-run-time-variable-p x) (has-run-time-variable-p y)))
         (values (equal x y) bindings))
        ((and (consp x) (consp y))
         (multiple-value-bind (code1 bindings1) (compile-unify (first x) (first y) bindings)
           (multiple-value-bind (code2 bindings2) (compile-unify (rest x) (rest y) bindings1)
             (values (compile-if code1 code2) bindings2))))
        ((variable-p x) (compile-unify-variable x y bindings))
        ((variable-p y) (compile-unify-variable y x bindings))
        ;; A list against an atom.
        (t (values nil bindings))))

(defun compile-unify-variable (x y bindings)
  (let* ((xb (follow-binding x bindings))
         (x1 (if xb (cdr xb) x))
         (yb (if (variable-p y) (follow-binding y bindings)))
         (y1 (if yb (cdr yb) y)))
    (cond ((or (anonymous-p x) (anonymous-p y)) (values t bindings))
          ((not (and (equal x x1) (equal y y1)))
           (compile-unify x1 y1 bindings))
          ;; The occurs check, decided at compile time; a variable is
          ;; always its own unifier.
          ((and (not (eq x1 y1)) (find-anywhere x1 y1)) (values nil bindings))
          ((consp y1)
           (values `(unify! ,x1 ,(compile-arg y1 bindings))
                   (bind-variables-in y1 bindings)))
          (xb
           (if (and (variable-p y1) (null yb))
               (values t (extend-bindings y1 x1 bindings))
               (values `(unify! ,x1 ,(compile-arg y1 bindings))
                       (extend-bindings x1 y1 bindings))))
          (yb (compile-unify-variable y1 x1 bindings))
          (t (values t (extend-bindings x1 y1 bindings))))))

(def-prolog-compiler-macro = (goal body cont bindings)
  (let ((args (args goal)))
    (if (/= (length args) 2)
        :pass
        (multiple-value-bind (code bindings1)
            (compile-unify (first args) (second args) bindings)
          (compile-if code (compile-body body cont bindings1))))))

;;; Variables seen once in a clause become ?, so they bind nothing.

(defun anon-vars-in (tree seen-once seen-more)
  (cond ((consp tree)
         (multiple-value-bind (once more) (anon-vars-in (first tree) seen-once seen-more)
           (anon-vars-in (rest tree) once more)))
        ((not (non-anon-variable-p tree)) (values seen-once seen-more))
        ((member tree seen-once)
         (values (remove tree seen-once) (cons tree seen-more)))
        ((member tree seen-more) (values seen-once seen-more))
        (t (values (cons tree seen-once) seen-more))))

(defun anonymous-variables-in (tree)
  (values (anon-vars-in tree nil nil)))

(defun make-anonymous (exp &optional (anon-vars (anonymous-variables-in exp)))
  (cond ((consp exp)
         (reuse-cons (make-anonymous (first exp) anon-vars)
                     (make-anonymous (rest exp) anon-vars)
                     exp))
        ((member exp anon-vars) '?)
        (t exp)))
