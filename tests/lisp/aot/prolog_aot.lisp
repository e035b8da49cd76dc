;;;; A knowledge base compiled ahead of time, the way the rule base is
;;;; built, answers as its evaluated definitions do. Run by the build's ecl
;;;; program:
;;;;
;;;;   ecl --norc --shell prolog_aot.lisp -- ECL ENGINE-DIR WORK-DIR [loaded]
;;;;
;;;; The first run loads the engine's sources, defines the knowledge base,
;;;; answers the queries with the evaluated definitions and writes every
;;;; predicate to a file that the file compiler compiles. It then starts a
;;;; fresh image ("loaded") that loads the engine and only the compiled
;;;; file and answers the same queries; the answers must be equal.

(require 'cmp)

;;; An engine function of the program, used for predicate names.
(defun cl-user::itoa (n) (princ-to-string n))

(defparameter cl-user::*aot-args* (rest (member "--" (ext:command-args) :test #'string=)))

(dolist (file '("package" "names" "auxfns" "bindings" "variables" "patmatch" "unify"
                "clauses" "interp" "compiler" "database" "builtins" "message-goals"))
  (load (format nil "~a/~a.lisp" (second cl-user::*aot-args*) file)))

(defvar cl-user::*current-manoeuvre-priority* nil)

(in-package "PAIPROLOG")

(destructuring-bind (ecl engine-dir work-dir &optional phase) cl-user::*aot-args*
  (defparameter *ecl* ecl)
  (defparameter *engine-dir* engine-dir)
  (defparameter *kb-file* (format nil "~a/kb.lisp" work-dir))
  (ensure-directories-exist *kb-file*)
  (defparameter *answer-file* (format nil "~a/answers-~a.lisp" work-dir (or phase "evaluated")))
  (defparameter *loaded-p* (equal phase "loaded")))

(defparameter *queries*
  '((?x (kb-ancestor a ?x))
    (?x (kb-ancestor ?x d))
    (?x (kb-nrev (1 2 3 4 5) ?x))
    (?x (kb-first-child ?x))
    (?x (kb-kind 5 ?x))
    (?x (kb-kind -1 ?x))
    ((?x ?y) (kb-either ?x ?y))
    (?p (kb-rule 1) (lisp ?p (symbol-value cl-user::*current-manoeuvre-priority*)))
    (?x (kb-not-parent ?x))))

(defun solutions (template goals)
  (clear-predicate 'test-query)
  (add-clause `((test-query ,template) ,@goals))
  (prolog-compile-symbols)
  (let ((answers '()) (answer (?)))
    (test-query/1 answer #'(lambda () (push (deref-exp answer) answers)))
    (nreverse answers)))

(defun all-answers ()
  (mapcar #'(lambda (query) (solutions (first query) (rest query))) *queries*))

(defun write-answers (answers)
  (with-open-file (out *answer-file* :direction :output :if-exists :supersede)
    (with-standard-io-syntax
      (let ((*package* (find-package "PAIPROLOG")))
        (prin1 answers out)))))

(defun read-answers (file)
  (with-open-file (in file)
    (with-standard-io-syntax
      (let ((*package* (find-package "PAIPROLOG")))
        (read in)))))

(unless *loaded-p*
  (<- (kb-parent a b))
  (<- (kb-parent b c))
  (<- (kb-parent c d))
  (<- (kb-parent a e))
  (<- (kb-ancestor ?x ?y) (kb-parent ?x ?y))
  (<- (kb-ancestor ?x ?z) (kb-parent ?x ?y) (kb-ancestor ?y ?z))
  (<- (kb-app nil ?l ?l))
  (<- (kb-app (?h . ?t) ?l (?h . ?r)) (kb-app ?t ?l ?r))
  (<- (kb-nrev nil nil))
  (<- (kb-nrev (?h . ?t) ?r) (kb-nrev ?t ?rt) (kb-app ?rt (?h) ?r))
  (<- (kb-first-child ?x) (kb-parent a ?x) !)
  (<- (kb-kind ?n ?k) (if (% (> ?n 0)) (= ?k positive) (= ?k other)))
  (<- (kb-either ?x ?y) (or (= ?x 1) (= ?x 2)) (kb-parent ?y c))
  (<- (kb-rule ?p) (% (= ?p 1)) (cl-user::priority 7))
  (<- (kb-not-parent ?x) (member ?x (a b c d e)) (fail-if (kb-parent ?x ?)))
  (<- (kb-not-parent ?x) (= ?x (f ?y)) (= ?y z)))

(cond
  (*loaded-p*
   (load (compile-file-pathname *kb-file*))
   (write-answers (list (compiled-function-p #'kb-ancestor/2) (all-answers)))
   (ext:quit 0))
  (t
   (let ((evaluated (all-answers)))
     (unless (prolog-batch-compile-symbols *kb-file* :compile t)
       (format t "~&FAIL the knowledge base did not compile~%")
       (ext:quit 1))
     (ext:run-program *ecl* (list "--norc" "--shell" (namestring *load-truename*) "--"
                                  *ecl* *engine-dir* (directory-namestring *kb-file*) "loaded")
                      :input nil :output t :error t)
     (let ((loaded (read-answers (format nil "~a/answers-loaded.lisp"
                                         (directory-namestring *kb-file*)))))
       (format t "~&evaluated: ~s~%compiled ahead of time: ~s~%" evaluated loaded)
       (cond ((not (first loaded))
              (format t "~&FAIL the loaded predicates are not compiled~%")
              (ext:quit 1))
             ((not (equal evaluated (second loaded)))
              (format t "~&FAIL the answers differ~%")
              (ext:quit 1))
             (t (format t "~&the answers agree~%")
                (ext:quit 0)))))))
