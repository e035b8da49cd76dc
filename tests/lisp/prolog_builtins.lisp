;;;; The built-in predicates, called from compiled clauses and directly.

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

;;; Runs BODY and then frees every variable it bound.
(defmacro with-trail-undone (&body body)
  (let ((old (gensym "OLD")))
    `(let ((,old (fill-pointer *trail*)))
       (unwind-protect (progn ,@body)
         (undo-bindings! ,old)))))

(defun no-cont () :called)

(<- (dup 2))
(<- (dup 1))
(<- (dup 2))
(<- (thrower ?x) (throw (err ?x)))

(deftest unification-and-order
  ;; = binds ?x to a before failing on b; \= undoes its trial.
  (check-equal '(nil t)
               (with-trail-undone
                 (let ((x (?)))
                   (list (=/2 (list 'f x 'b) (list 'f 'a x) #'no-cont) (bound-p x)))))
  (check-equal '(ok) (solutions 'ok '((|\\=| (f ?x b) (f a ?x)) (var ?x))))
  (check-equal '() (solutions 'ok '((|\\=| (f ?x b) (f ?y ?x)))))
  (check-equal '(() (ok))
               (list (solutions 'ok '((unify-with-occurs-check ?x (f ?x))))
                     (solutions 'ok '((unify-with-occurs-check ?x (f ?y))))))
  (check-equal '((ok) () (ok))
               (list (solutions 'ok '((= ?x ?y) (== ?x ?y)))
                     (solutions 'ok '((== ?x ?y)))
                     (solutions 'ok '((|\\==| ?x ?y)))))
  ;; The standard order, a table of (goal succeeds).
  (dolist (c '(((@< 2.0 1) t) ((@< 1 2.0) nil) ((@< (f 2 1) (f 1 2)) nil)
               ((@< (f 1 2) (f 2 1)) t) ((@< z (a)) t) ((@< (a b) (a)) nil)
               ((@< 3 a) t) ((@< abc abd) t) ((@=< (f ?x) (f ?x)) t)
               ((@> b a) t) ((@>= a a) t) ((@< a a) nil) ((@< ?x 1.0) t)))
    (check-equal (list (first c) (second c))
                 (list (first c) (not (null (solutions 'ok (list (first c))))))))
  ;; Two free variables compare the same way at every call.
  (check-equal '((t) (nil))
               (let ((a (?)) (b (?)))
                 (list (remove-duplicates (loop repeat 50 collect (term-precedes a b)))
                       (remove-duplicates (loop repeat 50 collect (term-precedes b a)))))))

(deftest control-built-ins
  (check-equal '(() (ok)) (list (solutions 'ok '((fail))) (solutions 'ok '((true) (!)))))
  ;; once/1: one call of the continuation, no binding left behind.
  (check-equal '(1 nil 2)
               (let ((x (?)) (calls 0) (seen nil))
                 (once/1 (list 'dup x) #'(lambda () (incf calls) (setf seen (deref-exp x))))
                 (list calls (bound-p x) seen)))
  (check-equal '((ok) ())
               (list (solutions 'ok '((fail-if (dup 3))))
                     (solutions 'ok '((fail-if (dup 1))))))
  (check-equal '(t) (mapcar #'var-p (solutions '?x '((fail-if (fail-if (= ?x 1)))))))
  (check-equal '((1) (1 2) (2 1 2) (3) (2 1 2))
               (list (solutions '?x '((call (and (dup ?x) (< ?x 2)))))
                     (solutions '?x '((call (or (= ?x 1) (= ?x 2)))))
                     (solutions '?x '((call (if (dup 1) (dup ?x)))))
                     (solutions '?x '((call (if (dup 5) (= ?x 4) (= ?x 3)))))
                     (solutions '?x '((call (dup ?x))))))
  ;; catch/3 and throw/1.
  (check-equal '(1) (solutions '?f '((catch (throw (err 1)) (err ?e) (= ?e ?f)))))
  (check-equal '((caught 7)) (solutions '?r '((catch (throw (err 7)) ?b (= ?r (caught 7))))))
  (check-equal '(a) (solutions '?r '((catch (= ?r a) ? (= ?r b)))))
  (dolist (call (list #'(lambda () (throw/1 '(err 1) #'no-cont))
                      #'(lambda () (catch/3 '(throw (err 1)) '(other ?) '(true) #'no-cont))))
    (check-equal "system error"
                 (handler-case (progn (funcall call) :no-error)
                   (error (e) (princ-to-string e)))))
  ;; repeat/0 ends only by a non-local exit.
  (check-equal 3 (let ((n 0)) (block done (repeat/0 #'(lambda () (when (= (incf n) 3) (return-from done n))))))))

(deftest terms-and-arithmetic
  (dolist (c '((?x ((var ?x) (= ?x 1) (nonvar ?x) (atom a) (atom nil) (number 1.5)
                    (integer 3) (real 2.0) (atomic a) (atomic 4) (compound (f a)) (= ?x 1))
               (1))
               (ok ((var 1))) (ok ((nonvar ?x))) (ok ((atom (f)))) (ok ((integer 1.0)))
               (ok ((real 1))) (ok ((atomic (a)))) (ok ((compound a)))
               ((?n ?a) ((functor (f a b) ?n ?a)) ((f 2)))
               ((?n ?a) ((functor abc ?n ?a)) ((abc 0)))
               (?t ((functor ?t g 2) (= ?t (g 1 2))) ((g 1 2)))
               (?a ((arg 2 (f a b) ?a)) (b))
               (?x ((is ?x (+ 1 2))) (3))
               (?x ((is ?x (+ 1 ?y)))  ())
               (ok ((< 1 ?x)) ())
               (ok ((< 1 2) (=< 2 2) (> 3 2) (>= 2 2) (|=:=| 2 2.0) (|=\\=| 1 2)) (ok))
               (ok ((< 2 1)) ())
               (ok ((member ?x (1 2 3))) ())
               (ok ((member 2 (1 2 3))) (ok))
               (ok ((member (1) ((1)))) ())))
    (destructuring-bind (template goals &optional expected) c
      (check-equal (list goals expected) (list goals (solutions template goals)))))
  (check-equal '() (output-lines (solutions 'ok '((< 1 ?x)))))
  ;; copy-term/2: one fresh variable for both places of ?x.
  (check-equal '(t nil nil t f)
               (with-trail-undone
                 (let ((x (?)) (y (?)) (c (?)) result)
                   (copy-term/2 (list 'f x x y) c
                                #'(lambda ()
                                    (let ((copy (deref-exp c)))
                                      (setf result (list (eq (second copy) (third copy))
                                                         (eq (second copy) (fourth copy))
                                                         (eq (second copy) x)
                                                         (var-p (second copy))
                                                         (first copy))))))
                   result))))

(deftest all-solutions
  (dolist (c '((?l ((findall ?x (fail) ?l)) (nil))
               (?l ((bagof ?x (fail) ?l)) ())
               (?l ((findall ?x (dup ?x) ?l)) ((2 1 2)))
               (?l ((bagof (p ?x) (dup ?x) ?l)) (((p 2) (p 1) (p 2))))
               ;; duplicates removed, no sorting
               (?l ((setof ?x (dup ?x) ?l)) ((2 1)))
               (?l ((setof ?x (fail) ?l)) ())))
    (destructuring-bind (template goals expected) c
      (check-equal (list goals expected) (list goals (solutions template goals))))))

(deftest database-built-ins
  (check-equal '((ok) (0 1 2))
               (list (solutions 'ok '((assertz (ax 1)) (assertz (ax 2)) (asserta (ax 0))))
                     (solutions '?x '((ax ?x)))))
  (check-equal '(((true))) (solutions '?b '((clause (ax 2) ?b))))
  (check-equal '((ok) (0 2))
               (list (solutions 'ok '((retract (ax 1)))) (solutions '?x '((ax ?x)))))
  ;; Rules: values bound at assertion time stay, free variables become
  ;; the clause's own variables.
  (check-equal '((ok) (5 5 0))
               (list (solutions 'ok '((= ?v 5) (assertz (<- (twice ?x) (ax ?y) (= ?x ?v)))
                                      (assertz (<- (twice ?x) (ax ?x) (= ?x 0)))))
                     (solutions '?x '((twice ?x)))))
  (check-equal '(ax = 5 t t)
               (let ((body (first (solutions '?b '((clause (twice ?x) ?b))))))
                 (list (first (first body)) (first (second body)) (third (second body))
                       (variable-p (second (first body))) (variable-p (second (second body)))))))

(deftest atoms
  (check-equal '((|| abc) (a bc) (ab c) (abc ||))
               (solutions '(?a ?b) '((atom-concat ?a ?b abc))))
  (check-equal '(abcd) (solutions '?c '((atom-concat ab cd ?c))))
  (check-equal '((1 a) (2 b) (3 c)) (solutions '(?b ?s) '((sub-atom abc ?b 1 ?s))))
  (check-equal 10 (length (solutions '?s '((sub-atom abc ? ? ?s)))))
  (dolist (c '((?n ((atom-length hello ?n)) (5))
               (?l ((atom-chars ab ?l)) ((a b)))
               (?a ((atom-chars ?a (x y))) (xy))
               (?c ((char-code a ?c)) (65))
               (?a ((char-code ?a 322)) (b))
               (?l ((number-chars 12 ?l)) ((|1| |2|)))
               (?n ((number-chars ?n (|4| |2|))) (42))
               (?l ((number-codes 7 ?l)) ((55)))
               (?n ((number-codes ?n (49 48))) (10))))
    (destructuring-bind (template goals expected) c
      (check-equal (list goals expected) (list goals (solutions template goals))))))

(defun add2 (x y) (+ x y))

(deftest lisp-bridges
  (check-equal '(5) (solutions '?r '((lisp ?r (add2 2 3)))))
  (check-equal '(7) (solutions '?r '((= ?x 4) (lispd ?r (add2 3 ?x)))))
  (check-equal '() (solutions '?r '((lisp ?r 5))))
  ;; slot-value/3: (car cdr) reads as (car (cdr x)).
  (check-equal '(b) (solutions '?r '((slot-value (a b c) (car cdr) ?r))))
  (check-equal '(nil) (solutions '?r '((slot-value (a) (car cdr) ?r))))
  (check-equal '() (solutions '?r '((slot-value nil (car) ?r))))
  ;; Declared without effect: they fail.
  (check-equal '(nil nil nil nil nil)
               (list (=.. 'a 'b #'no-cont) (current-predicate/1 'p #'no-cont)
                     (abolish/1 'p #'no-cont) (at-end-of-stream/0 #'no-cont)
                     (at-end-of-stream/1 *standard-input* #'no-cont))))

(deftest streams
  (let ((path (format nil "prolog-streams-~d.txt" (random 1000000 (make-random-state t)))))
    (unwind-protect
         (progn
           (check-equal '(ok)
                        (solutions 'ok `((open ,path write ?s ((alias out1)))
                                         (put-char out1 h) (put-char ?s i) (nl out1)
                                         (flush-output out1) (close out1))))
           (check-equal '((h i))
                        (solutions '(?a ?b) `((open ,path read ?s ((alias in1) (type text)))
                                              (get-char in1 ?a) (get-char ?s ?b) (close in1))))
           (check-equal '(ok)
                        (solutions 'ok `((current-output ?old) (open ,path write ?s ())
                                         (set-output ?s) (write (f 1 "x")) (set-output ?old)
                                         (close ?s))))
           (check-equal '((f 1 "x"))
                        (solutions '?t `((current-input ?old) (open ,path read ?s ())
                                         (set-input ?s) (read ?t) (set-input ?old) (close ?s))))
           (check-equal '(ok)
                        (solutions 'ok `((open ,path append ?s ((type binary))) (put-code ?s 65)
                                         (close ?s))))
           (check-equal '(65)
                        (solutions '?c `((open ,path read ?s ((type binary)))
                                         (set-stream-position ?s ,(1- (with-open-file (in path) (file-length in)))) (get-code ?s ?c) (close ?s))))
           (check-equal :refused
                        (handler-case (open/4 path 'read (?) '((type other)) #'no-cont)
                          (type-error () :refused))))
      (when (probe-file path) (delete-file path)))))
