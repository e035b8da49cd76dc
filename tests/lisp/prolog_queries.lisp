;;;; The clause database, <- and top-level queries with ?-.

(in-package "PAIPROLOG")
(import '(cl-user::deftest cl-user::check-equal))

;;; The lines BODY writes to standard output.
(defmacro output-lines (&body body)
  `(with-input-from-string
       (in (with-output-to-string (*standard-output*) ,@body))
     (loop for line = (read-line in nil) while line collect line)))

(<- (num 1))
(<- (num 2))
(<- (pair ? ?))
(<- (pair-ab a b))

(deftest queries
  (check-equal '("Yes" "No.") (output-lines (?- (member 2 (1 2 3)))))
  (check-equal '("No.") (output-lines (?- (member 4 (1 2 3)))))
  (check-equal '(("?X = 1" "No.") (("?X" 1)))
               (list (output-lines (?- (= ?x 1))) *top-level-prove-bindings*))
  ;; Every solution printed in order, stored most recent first.
  (check-equal '(("?X = 1" "?X = 2" "No.") (("?X" 2) ("?X" 1)))
               (list (output-lines (?- (num ?x))) *top-level-prove-bindings*))
  (check-equal '("?X = 1" "?Y = 2" "No.") (output-lines (?- (num ?x) (num ?y) (< ?x ?y))))
  ;; Variables used once are stored anonymous; each ? of a query is its own.
  (check-equal '(((pair ? ?))) (get-clauses 'pair))
  (check-equal '(((pair-ab a b))) (get-clauses 'pair-ab))
  (check-equal '("Yes" "No.") (output-lines (?- (pair ? ?))))
  (check-equal '("Yes" "No.") (output-lines (?- (pair-ab ? ?))))
  (check-equal '("No.") (output-lines (?- (pair-ab ?x ?x)))))

(deftest clause-database
  (check-equal '((((gone 1))) t)
               (progn (<- (gone 1))
                      (list (get-clauses 'gone) (not (null (member 'gone *uncompiled*))))))
  ;; Cleared without new clauses: the compiled function stays.
  (check-equal '(("?X = 1" "No.") nil t ("?X = 1" "No."))
               (list (output-lines (?- (gone ?x)))
                     (progn (clear-predicate 'gone) (get-clauses 'gone))
                     (fboundp 'gone/1)
                     (output-lines (?- (gone ?x)))))
  ;; A variable or non-symbol predicate is refused.
  (dolist (head '((?p a) ((f) a) (3 a)))
    (check-equal :refused (handler-case (add-clause (list head)) (error () :refused))))
  ;; retract-clause removes every equal clause and marks the symbol.
  (check-equal '((((rc 2))) t)
               (progn (<- (rc 1)) (<- (rc 2)) (<- (rc 1))
                      (prolog-compile-symbols)
                      (retract-clause '((rc 1)))
                      (list (get-clauses 'rc) (not (null (member 'rc *uncompiled*))))))
  (check-equal '("?X = 2" "No.") (output-lines (?- (rc ?x))))
  ;; Clauses added with <- count from the next query on; asserta first.
  (check-equal '("?X = 0" "?X = 2" "?X = 3" "No.")
               (progn (<- (rc 3))
                      (add-clause '((rc 0)) :asserta t)
                      (output-lines (?- (rc ?x)))))
  ;; Arities of one symbol are separate predicates, clause order kept.
  (check-equal '(("?X = A" "?X = C" "No.") ("?X = B" "No."))
               (progn (<- (ar a)) (<- (ar b 1)) (<- (ar c))
                      (list (output-lines (?- (ar ?x))) (output-lines (?- (ar ?x 1))))))
  (check-equal '(a c)
               (mapcar #'(lambda (c) (second (clause-head c)))
                       (clauses-with-arity (get-clauses 'ar) #'= 1)))
  ;; clear-db forgets every predicate's clauses, keeping the list.
  (check-equal '(nil nil t)
               (let ((before *db-predicates*))
                 (funcall '|clear-db|)
                 (list (get-clauses 'num) (get-clauses 'rc) (equal before *db-predicates*)))))

(deftest undefined-goals
  ;; Under the engine's own wrapper the query clause's handler reports the
  ;; undefined function; no answer. (The message engine's wrapper reports
  ;; errors of manoeuvre rules only.)
  (check-equal '(0 "No.")
               (let ((lines (output-lines
                              (let ((wrapper (macro-function 'wrap-clause)))
                                (unwind-protect
                                     (progn (setf (macro-function 'wrap-clause)
                                                  (macro-function 'report-clause-errors))
                                            (?- (no-such-predicate 1)))
                                  (setf (macro-function 'wrap-clause) wrapper))))))
                 (list (search ";;; Error: " (first lines)) (car (last lines)))))
  ;; With the handler redefined as the plain body the error leaves ?-.
  (check-equal :undefined
               (let ((old (macro-function 'wrap-clause)))
                 (unwind-protect
                      (progn
                        (setf (macro-function 'wrap-clause)
                              #'(lambda (form env)
                                  (declare (cl:ignore env))
                                  `(progn ,@(cddr form))))
                        (handler-case (progn (output-lines (?- (no-such-predicate 1))) :no-error)
                          (undefined-function () :undefined)))
                   (setf (macro-function 'wrap-clause) old))))
  (check-equal '("Yes" "No.") (output-lines (?- (true)))))
