;;;; The key-point store, the vector helpers, logging and timing, and the
;;;; clause wrapper of the rule base.

(in-package :cl-user)
(load (merge-pathnames "support/nav_stand_ins.lisp" *load-truename*))

(deftest key-point-store
  (line-route '(100 100))
  (check-equal '(nil ";;; Warning: invalid index (-1) passed to get-key-point")
               (let* ((value :unset)
                      (text (output-of (setf value (get-key-point -1)))))
                 (list value (string-right-trim '(#\Newline) text))))
  (check-equal '() (engine-calls))
  (check-equal '(nil t t nil) (list (valid-key-point-index-p 3) (valid-key-point-index-p 2)
                                    (valid-key-point-index-p 0) (valid-key-point-index-p -1)))
  ;; A key point is fetched once.
  (check-equal '(1 1 ((retrieve-key-point 1)))
               (list (index (get-key-point 1)) (index (get-key-point 1)) (engine-calls)))
  (check-equal '(nil t) (list (key-point-exists 2) (key-point-p (key-point-exists 1))))
  (check-equal 0 (index (current-key-point)))
  (let ((*key-points* nil))
    (dolist (i '(0 5))
      (check-equal (list nil (format nil ";;; Warning: *key-points* nil in get-key-point ~a~%" i))
                   (let* ((value :unset)
                          (text (output-of (setf value (get-key-point i)))))
                     (list value text))))
    (check-equal '(nil nil) (list (valid-key-point-index-p 0) (key-point-exists 0)))))

(deftest vector-helpers
  (dolist (c (list (list #() nil t t)
                   (list #(1 3 5) nil nil t)
                   (list #(1 2 3) 2 nil nil)
                   (list #(2 4) 2 t nil)))
    (destructuring-bind (v some every notany) c
      (check-equal (list v some every notany)
                   (list v (asome #'(lambda (x) (and (evenp x) x)) v)
                         (aevery #'evenp v) (anotany #'evenp v))))))

(deftest logging
  (check-equal (list (format nil "A 1 B~%") nil)
               (with-se-log-recorded
                 (list (output-of (se-log-tr1 2 "A ~a ~a" 1 'b)) *se-log-lines*)))
  (check-equal '("" ((2 "x 7")))
               (with-se-log-recorded
                 (let ((*console-log-enabled* nil))
                   (list (output-of (se-log-tr1 2 "x ~a" 7)) (reverse *se-log-lines*)))))
  (check-equal '("" nil)
               (with-se-log-recorded
                 (let ((*log-enabled* nil))
                   (list (output-of (se-log-tr1 2 "x") (let ((*console-log-enabled* nil)) (se-log-tr1 2 "y")))
                         *se-log-lines*))))
  (dolist (form '((log-info "a ~a" 1) (log-warn "w") (log-error "e") (se-log-tr 1 "t") (debug-banner "b")))
    (check-equal (list form nil) (list form (macroexpand form)))
    (check-equal (list form "") (list form (output-of (eval form)))))
  (clear-engine-calls)
  (debug-banner1 "at ~a" 5)
  (check-equal '((update-debug-banner "at 5")) (engine-calls))
  (check-equal '(progn (+ 1 2)) (macroexpand-1 '(perf-msg "p" (+ 1 2))))
  ;; perf-msg1: the two lines, the body's value, the level back.
  (let* ((value nil)
         (text (output-of (setf value (perf-msg1 "outer" (perf-msg1 "inner" 42)))))
         (lines (with-input-from-string (in text)
                  (loop for line = (read-line in nil) while line collect line))))
    (check-equal 42 value)
    (check-equal 0 *perf-msg-level*)
    (check-equal '(";;; +outer" ";;;   +inner") (subseq lines 0 2))
    (check-equal '(0 0) (list (search ";;;   -inner, elapsed " (third lines))
                              (search ";;; -outer, elapsed " (fourth lines))))
    (check-equal "ms" (subseq (fourth lines) (- (length (fourth lines)) 2)))))

;;; The rule base's clauses as the compiler wraps them.
(deftest clause-wrapper
  (check-equal '(progn (a) (b)) (macroexpand-1 '(paiprolog::wrap-clause paiprolog::other/2 (a) (b))))
  ;; A rule starts with a clean manoeuvre state.
  (check-equal '(nil nil 0 nil)
               (let ((*current-manoeuvre-standalone* t) (*current-manoeuvre-next-manoeuvre* 'x)
                     (*current-manoeuvre-next-manoeuvre-distance* 9) (*next-manoeuvre-silent* t))
                 (eval '(paiprolog::wrap-clause paiprolog::defpoint/1
                         (list *current-manoeuvre-standalone* *current-manoeuvre-next-manoeuvre*
                          *current-manoeuvre-next-manoeuvre-distance* *next-manoeuvre-silent*)))))
  ;; An error in a rule is reported and fails the clause.
  (check-equal (list nil (format nil ";;; Error: broken rule in DEFPOINT/1 #()~%"))
               (let* ((value :unset)
                      (text (progn
                              (setf (fill-pointer paiprolog::*trail*) 0)
                              (output-of (setf value (eval '(paiprolog::wrap-clause paiprolog::defpoint/1
                                                             (error "broken rule"))))))))
                 (list value text)))
  ;; Elsewhere the error goes on to the caller.
  (check-equal :signalled
               (handler-case (eval '(paiprolog::wrap-clause paiprolog::other/0 (error "e")))
                 (error () :signalled))))
