;;;; Batch compilation: every predicate written to a Lisp source file that
;;;; reads back into the same definitions.

(in-package "PAIPROLOG")
(import '(cl-user::deftest cl-user::check-equal))

(defun file-forms (path)
  (with-open-file (in path)
    (let ((*package* (find-package "CL-USER")))
      (loop for form = (read in nil in) until (eq form in)
            ;; The file says which package its text is in.
            do (when (starts-with form 'in-package) (eval form))
            collect form))))

(defun interned-definition (symbol arity)
  (let ((*intern-?-symbols* t))
    (predicate-definition symbol arity (clauses-with-arity (get-clauses symbol) #'= arity))))

(<- (kb-parent a b))
(<- (kb-parent b c))
(<- (kb-ancestor ?x ?y) (kb-parent ?x ?y))
(<- (kb-ancestor ?x ?z) (kb-parent ?x ?y) (kb-ancestor ?y ?z))
(<- (kb-ancestor ?x) (kb-ancestor ?x ?))

(defun answers (goal)
  (let ((found '()) (x (?)))
    (funcall goal x #'(lambda () (push (deref-exp x) found)))
    (nreverse found)))

(deftest batch-compilation
  (let ((path (format nil "prolog-batch-~d.lisp" (random 1000000 (make-random-state t)))))
    (unwind-protect
         (progn
           ;; Nothing compiled natively here; the image's definitions work.
           (check-equal nil (prolog-batch-compile-symbols path :compile nil))
           (check-equal '((b c) (a b a)) (list (answers #'(lambda (x cont) (kb-ancestor/2 'a x cont)))
                                           (answers #'kb-ancestor/1)))
           ;; The forms read back equal the definitions.
           (check-equal (list '(in-package "PAIPROLOG")
                              (interned-definition 'kb-ancestor 2)
                              (interned-definition 'kb-ancestor 1)
                              (interned-definition 'kb-parent 2))
                        (file-forms path))
           ;; A second call replaces the file.
           (<- (kb-parent c d))
           (check-equal nil (prolog-batch-compile-symbols path :compile nil))
           (check-equal (list '(in-package "PAIPROLOG")
                              (interned-definition 'kb-ancestor 2)
                              (interned-definition 'kb-ancestor 1)
                              (interned-definition 'kb-parent 2))
                        (file-forms path))
           (check-equal '(b c d) (answers #'(lambda (x cont) (kb-ancestor/2 'a x cont)))))
      (when (probe-file path) (delete-file path)))))
