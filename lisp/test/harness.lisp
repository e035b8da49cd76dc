;;;; A small test harness for Lisp test files, loaded by the test runner
;;;; before the files it names.
;;;;
;;;;   (deftest name (check-equal expected form) ...)
;;;;
;;;; CHECK-EQUAL compares with EQUAL; an error inside the form counts as a
;;;; failed check and the file goes on. Every failed check is printed.

(in-package :cl-user)

(defvar *test-checks* 0)
(defvar *test-failures* 0)
(defvar *test-name* nil)

(defun note-test-failure (form expected actual)
  (incf *test-failures*)
  (format t "~&FAIL ~a: ~s~%  expected ~s~%  got      ~s~%" *test-name* form expected actual)
  (finish-output))

(defmacro check-equal (expected form)
  (let ((want (gensym "WANT")) (got (gensym "GOT")))
    `(let ((,want ,expected)
           (,got (handler-case ,form
                   (error (e) (list :error (princ-to-string e))))))
       (incf *test-checks*)
       (unless (equal ,want ,got)
         (note-test-failure ',form ,want ,got)))))

(defmacro deftest (name &body checks)
  `(let ((*test-name* ',name))
     ,@checks))

;;; The runner's last call: prints the summary and gives the number of
;;; failed checks.
(defun test-summary ()
  (format t "~&~d checks, ~d failed~%" *test-checks* *test-failures*)
  (finish-output)
  *test-failures*)
