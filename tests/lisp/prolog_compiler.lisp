;;;; The clause compiler: the shape of the code it writes, control goals,
;;;; inline Lisp and head unification.

(in-package "PAIPROLOG")
(import '(cl-user::deftest cl-user::check-equal))

;;; The lines BODY writes to standard output.
(defmacro output-lines (&body body)
  `(with-input-from-string
       (in (with-output-to-string (*standard-output*) ,@body))
     (loop for line = (read-line in nil) while line collect line)))

;;; TEMPLATE's value (dereferenced) for every solution of GOALS, in order.
(defun solutions (template goals)
  (clear-predicate 'test-query)
  (add-clause `((test-query ,template) ,@goals))
  (prolog-compile-symbols)
  (let ((answers '())
        (answer (?)))
    (test-query/1 answer #'(lambda () (push (deref-exp answer) answers)))
    (nreverse answers)))

(defun interned-definition (symbol arity clauses)
  (let ((*intern-?-symbols* t))
    (predicate-definition symbol arity clauses)))

(deftest compiled-shapes
  ;; A fact: one wrapped clause and no trail mark.
  (check-equal '(defun fact/1 (?arg1 cont)
                 (wrap-clause fact/1 (if (unify! ?arg1 'a) (funcall cont))))
               (interned-definition 'fact 1 '(((fact a)))))
  ;; Two clauses: one mark, undone between them.
  (check-equal '(defun two/1 (?arg1 cont)
                 (let ((old-trail (fill-pointer *trail*)))
                   (wrap-clause two/1 (if (unify! ?arg1 'a) (funcall cont)))
                   (undo-bindings! old-trail)
                   (wrap-clause two/1 (if (unify! ?arg1 'b) (funcall cont)))))
               (interned-definition 'two 1 '(((two a)) ((two b)))))
  ;; Written source: a fresh line ";;; NAME/ARITY", the defun, a blank line.
  (check-equal '("x" ";;; WRITTEN/1" "(DEFUN WRITTEN/1" "" t)
               (let ((lines (with-input-from-string
                                (in (with-output-to-string (out)
                                      (write-string "x" out)
                                      (let ((*compiled-prolog-output* out)
                                            (*package* (find-package "PAIPROLOG")))
                                        (compile-predicate 'written 1 '(((written a)))))))
                              (loop for line = (read-line in nil) while line collect line))))
                 (list (first lines) (second lines)
                       (subseq (third lines) 0 (length "(DEFUN WRITTEN/1"))
                       (car (last lines))
                       (let ((end (car (last lines 2))))
                         (string= "))" (subseq end (- (length end) 2))))
)))
  ;; Parameter names: interned in PAIPROLOG on request, else fresh.
  (check-equal (list (find-package "PAIPROLOG") (find-package "PAIPROLOG") nil)
               (list (symbol-package (first (third (interned-definition 'w 2 '(((w a b)))))))
                     (symbol-package (second (third (interned-definition 'w 2 '(((w a b)))))))
                     (symbol-package (first (third (predicate-definition 'w 2 '(((w a b)))))))))
  ;; An AND goal is spliced into the body.
  (check-equal (interned-definition 'k 1 '(((k ?x) (member ?x (1 2)) (member ?x (2)))))
               (interned-definition 'k 1 '(((k ?x) (and (member ?x (1 2)) (member ?x (2))))))))

(deftest head-unification
  ;; Table: clauses of h, the code of its clause (inside WRAP-CLAUSE).
  (dolist (c '(;; constants decided at compile time
               ((((h ?x) (= a b) (member ?x (1))))  nil)
               ((((h ?x) (= a a) (= (f 1) (f 1)) (true)))  (true/0 cont))
               ;; a variable inside the other term
               ((((h ?x) (= ?y (f ?y))))  nil)
               ;; anonymous variables bind nothing
               ((((h ? a)))  (if (unify! ?arg2 'a) (funcall cont)))
               ;; a repeated head variable unifies the two arguments
               ((((h ?x ?x)))  (if (unify! ?arg2 ?arg1) (funcall cont)))
               ;; (= ?x ?x) always holds
               ((((h ?x) (= ?x ?x)))  (if (unify! ?arg1 ?arg1) (funcall cont)))))
    (destructuring-bind (clauses code) c
      (check-equal code
                   (third (car (last (interned-definition
                                      'h (relation-arity (caar clauses)) clauses)))))))
  (check-equal '(1) (progn (add-clause '((same ?x ?x)))
                           (solutions '?y '((same 1 ?y)))))
  (check-equal '() (solutions 'ok '((same 1 2))))
  (check-equal '((a b)) (solutions '(?x ?y) '((= (f ?x (g ?y)) (f a (g b)))))))

(<- (digit 1))
(<- (digit 2))
(<- (digit 3))
(<- (first-digit ?x) (digit ?x) !)
(<- (first-big-digit ?x) (digit ?x) (% (> ?x 1)) !)
(<- (if-then ?y) (if (digit 5) (= ?y yes)))
(<- (if-then-first ?x ?y) (if (digit ?x) (= ?y yes)))
(<- (if-else ?x ?r) (if (and (= ?x 7) (fail)) (= ?r then) (= ?r else)))
(<- (if-else-then ?x ?r) (if (digit ?x) (= ?r then) (= ?r else)))
(<- (either ?x ?y) (or (and (= ?x 1) (fail)) (= ?y 2)))

(deftest control
  (dolist (c '((?x ((first-digit ?x)) (1))
               ;; the cut comes after the first solution whose rest held
               (?x ((first-big-digit ?x)) (2))
               (?y ((if-then ?y)) ())
               ((?x ?y) ((if-then-first ?x ?y)) ((1 yes)))
               ;; else, with the test's binding undone
               (?r ((if-else ?x ?r) (var ?x)) (else))
               ((?x ?r) ((if-else-then ?x ?r)) ((1 then)))
               ((?x ?y) ((either ?x ?y) (var ?x)) ((?x 2)))
               (?x ((or (= ?x 1) (= ?x 2) (digit ?x))) (1 2 1 2 3))))
    (destructuring-bind (template goals expected) c
      (check-equal expected
                   (mapcar #'(lambda (answer)
                               (if (consp answer)
                                   (mapcar #'(lambda (x) (if (var-p x) '?x x)) answer)
                                   answer))
                           (solutions template goals))))))

(defmacro with-reporting-clauses (&body body)
  `(let ((wrapper (macro-function 'wrap-clause)))
     (unwind-protect
          (progn (setf (macro-function 'wrap-clause) (macro-function 'report-clause-errors))
                 ,@body)
       (setf (macro-function 'wrap-clause) wrapper))))

(<- (big ?x) (% (> ?x 3)))
(<- (big-or-free ?x) (% (> ?x 3)))
(<- (big-or-free ?x) (= ?x free))

(deftest inline-lisp
  (check-equal '(ok) (solutions 'ok '((= ?x 5) (big ?x))))
  (check-equal '() (solutions 'ok '((= ?x 1) (big ?x))))
  ;; Free: the comparison's error is reported, the clause fails, the next
  ;; clause is tried (the engine's own wrapper; the message engine's
  ;; reports errors of manoeuvre rules only).
  (check-equal '(0 t (free))
               (let (answers)
                 (let ((lines (output-lines (with-reporting-clauses (prolog-compile 'big-or-free))
                                            (setf answers (solutions '?x '((big-or-free ?x)))))))
                   (list (search ";;; Error: " (first lines))
                         (not (null (search "BIG-OR-FREE/1" (format nil "~{~a~}" lines))))
                         answers))))
  ;; As an argument of is/2 the form's value is passed.
  (check-equal '(8) (solutions '?y '((= ?x 4) (is ?y (% (* ?x 2))))))
  (check-equal '(9) (solutions '?y '((digit ?x) (% (= ?x 3)) (is ?y (% (* ?x ?x)))))))
