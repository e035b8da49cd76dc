;;;; The Prolog engine's run-time core: its package, logic variables, the
;;;; trail, destructive unification and predicate names.

(in-package "PAIPROLOG")
(import '(cl-user::deftest cl-user::check-equal))

;;; Runs BODY and then frees every variable it bound.
(defmacro with-trail-undone (&body body)
  (let ((old (gensym "OLD")))
    `(let ((,old (fill-pointer *trail*)))
       (unwind-protect (progn ,@body)
         (undo-bindings! ,old)))))

;;; TERM with each ?-symbol replaced by a fresh variable (the same one for
;;; all its occurrences).
(defun instantiate (term)
  (sublis (mapcar #'(lambda (s) (cons s (?)))
                  (unique-find-anywhere-if #'variable-p term))
          term))

(deftest package-and-state
  (check-equal '("COMMON-LISP")
               (mapcar #'package-name (package-use-list "PAIPROLOG")))
  (check-equal '("DEBUG" "IGNORE" "SYMBOL")
               (sort (mapcar #'symbol-name (package-shadowing-symbols "PAIPROLOG")) #'string<))
  (check-equal '("<-" "?-" "clear-db")
               (let ((names '()))
                 (do-external-symbols (s "PAIPROLOG") (push (symbol-name s) names))
                 (sort names #'string<)))
  (check-equal '(nil nil nil)
               (list *compiled-prolog-output* *intern-?-symbols* *enable-compilation*))
  ;; Before anything ran: an empty trail of 200 and no variable numbered.
  (check-equal '(t 200 0 0)
               (list (adjustable-array-p *trail*) (array-dimension *trail* 0)
                     (fill-pointer *trail*) *var-counter*))
  (check-equal '(nil ((t . t))) (list fail no-bindings))
  (check-equal "Unbound" unbound))

(deftest fresh-variables
  (check-equal '(t t nil)
               (let* ((before *var-counter*) (v (?)))
                 (list (= (var-name v) (1+ before) *var-counter*) (var-p v) (bound-p v))))
  (check-equal '(7 nil t) (let ((v (make-var :name 7))) (list (var-name v) (bound-p v) (var-p v))))
  (check-equal '(nil t t)
               (let ((a (?)) (b (?))) (list (eq a b) (eq (var-binding a) unbound) (not (consp a))))))

(deftest destructive-unification
  ;; ?a takes a, then b against a fails; the binding stays until undone.
  (check-equal '(nil t a 1 nil)
               (let* ((a (?)) (old (fill-pointer *trail*))
                      (result (unify! (list a 'b) (list 'a a)))
                      (after (list result (bound-p a) (var-binding a) (- (fill-pointer *trail*) old))))
                 (undo-bindings! old)
                 (append after (list (bound-p a)))))
  ;; A variable with itself, also through a chain: nothing to record.
  (check-equal '(t t 1)
               (with-trail-undone
                 (let ((a (?)) (b (?)) (old (fill-pointer *trail*)))
                   (list (unify! a a)
                         (progn (set-binding! a b) (unify! a b))
                         (- (fill-pointer *trail*) old)))))
  (check-equal t (let ((a (?))) (set-binding! a a)))
  ;; Table: terms (?-symbols become variables), result, and the first term
  ;; dereferenced afterwards.
  (dolist (c '(((f ?x b) (f a ?y) t (f a b))
               (((?x) ?y) ((?y) 5) t ((5) 5))
               ((?x . ?x) (1 . 2) nil nil)
               ((a b) (a b c) nil nil)
               ((p ?x ?y) (p ?y 3) t (p 3 3))
               ((1 2.0 "s") (1 2.0 "s") nil nil)))
    (destructuring-bind (x y result term) c
      (check-equal (list result term)
                   (with-trail-undone
                     (let* ((both (instantiate (list x y)))
                            (ok (unify! (first both) (second both))))
                       (list ok (when ok (deref-exp (first both)))))))))
  ;; A free variable in the result prints by its own number.
  (check-equal t (with-trail-undone
                   (let ((x (?)) (z (?)))
                     (unify! x (list 'g z))
                     (string= (prin1-to-string (deref-exp x))
                              (format nil "(G ?~a)" (var-name z)))))))

(deftest trail
  (check-equal '(250 t nil 0 0)
               (let ((vars (loop repeat 250 collect (?))))
                 (dolist (v vars) (set-binding! v 'x))
                 (list (fill-pointer *trail*)
                       (> (array-dimension *trail* 0) 200)
                       (undo-bindings! 0)
                       (count-if #'bound-p vars)
                       (fill-pointer *trail*))))
  ;; Undoing to a mark frees only what was bound after it.
  (check-equal '(t nil)
               (let ((a (?)) (b (?)))
                 (set-binding! a 1)
                 (let ((mark (fill-pointer *trail*)))
                   (set-binding! b 2)
                   (undo-bindings! mark))
                 (prog1 (list (bound-p a) (bound-p b)) (undo-bindings! 0)))))

(deftest dereferencing
  ;; DEREF writes each step back into its place; DEREF-SAFE leaves it.
  (check-equal '(3 3 3 t)
               (with-trail-undone
                 (let* ((a (?)) (b (?)) (p1 (list a)) (p2 (list a)))
                   (set-binding! a b)
                   (set-binding! b 3)
                   (list (deref (first p1)) (first p1)
                         (deref-safe (first p2)) (eq (first p2) a)))))
  (check-equal '(5 nil) (let ((x 5) (y nil)) (list (deref x) (deref y))))
  ;; A chain ending in a free variable gives that variable.
  (check-equal t (with-trail-undone
                   (let ((a (?)) (b (?)))
                     (set-binding! a b)
                     (eq (deref-safe a) b))))
  ;; DEREF-EXP keeps cells that did not change.
  (check-equal '((1 b c d) t t)
               (with-trail-undone
                 (let* ((a (?)) (tail (list 'c 'd)) (x (list* a 'b tail))
                        (plain (list 'p (list 'q 1))))
                   (set-binding! a 1)
                   (let ((r (deref-exp x)))
                     (list r (eq (cddr r) tail) (eq (deref-exp plain) plain))))))
  ;; DEREF-EQUAL compares what the terms stand for and binds nothing.
  (with-trail-undone
    (let ((a (?)) (b (?)) (c (?)))
      (set-binding! a 1)
      (set-binding! c b)
      (let ((mark (fill-pointer *trail*)))
        (dolist (case (list (list (list 'f a) '(f 1) t)
                            (list (list a b) (list 1 b) t)
                            (list b c t)
                            (list a b nil)
                            (list '(1 2) '(1 2 3) nil)
                            (list '(1 . 2) (cons a 2) t)
                            (list "s" "s" nil)))
          (check-equal (third case) (deref-equal (first case) (second case))))
        (check-equal mark (fill-pointer *trail*))))))

(deftest copying
  ;; One fresh variable per distinct variable, shared by its occurrences;
  ;; bound variables become their values.
  (check-equal '(t t t t (k 7))
               (with-trail-undone
                 (let* ((a (?)) (b (?)) (c (?)) (x (list a c a (list 'k b))))
                   (set-binding! b 7)
                   (let ((copy (deref-copy x)))
                     (list (var-p (first copy))
                           (eq (first copy) (third copy))
                           (not (or (eq (first copy) a) (eq (second copy) c)))
                           (and (var-p (second copy)) (not (eq (first copy) (second copy))))
                           (fourth copy))))))
  ;; The copy does not change when the original's bindings are undone,
  ;; and a variable bound to NIL does not touch the list ends.
  (check-equal '((1 nil) (1 nil))
               (let* ((a (?)) (b (?)) (x (list a b)) (copy nil))
                 (with-trail-undone
                   (set-binding! a 1)
                   (set-binding! b nil)
                   (setf copy (deref-copy x)))
                 (list copy (deref-copy copy))))
  (check-equal t (let ((plain (list 'a (list 'b)))) (eq (deref-copy plain) plain))))

(deftest printing
  (check-equal "3" (with-trail-undone
                     (let ((a (?)) (b (?)))
                       (set-binding! a b)
                       (set-binding! b 3)
                       (prin1-to-string a))))
  (check-equal "?42" (prin1-to-string (make-var :name 42)))
  (check-equal "(P ?9)" (prin1-to-string (list 'p (make-var :name 9))))
  ;; Bound to a free variable: printed as that variable.
  (check-equal "?5" (with-trail-undone
                      (let ((a (make-var :name 4)) (b (make-var :name 5)))
                        (set-binding! a b)
                        (prin1-to-string a)))))

(deftest predicate-names
  (check-equal '(t "P/2")
               (let ((name (make-predicate 'cl-user::p 2)))
                 (list (eq (symbol-package name) (find-package "PAIPROLOG")) (symbol-name name))))
  (check-equal "MATCH-POINT/0" (symbol-name (make-predicate 'match-point 0)))
  (check-equal t (eq (make-predicate 'place 3) (find-symbol "PLACE/3" "PAIPROLOG")))
  (check-equal "ABcd12-31.5"
               (concatenate-symbols-or-strings 'ab "cd" 12 -3 1.5))
  (check-equal (list (princ-to-string most-positive-fixnum) "1180591620717411303424")
               (list (concatenate-symbols-or-strings most-positive-fixnum)
                     (concatenate-symbols-or-strings (expt 2 70))))
  (check-equal '(or cl:symbol string fixnum number)
               (handler-case (concatenate-symbols-or-strings 'a '(b))
                 (type-error (e) (type-error-expected-type e))))
  (check-equal t (let ((*package* (find-package "CL-USER")))
                   (eq (symbol-package (symbol 'x 1)) (find-package "PAIPROLOG"))))
  (check-equal '(nil "A-B" nil)
               (let ((s (new-symbol 'a "-" 'b)))
                 (list (symbol-package s) (symbol-name s) (eq s (new-symbol 'a "-" 'b))))))
