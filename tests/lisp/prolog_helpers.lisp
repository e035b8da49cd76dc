;;;; The general helpers the Prolog engine is written with.

(in-package "PAIPROLOG")
(import '(cl-user::deftest cl-user::check-equal))

(deftest list-helpers
  (check-equal '(t a (and a b)) (list (maybe-add 'and nil t) (maybe-add 'and '(a)) (maybe-add 'and '(a b))))
  (check-equal nil (maybe-add 'or nil))
  (check-equal '((2 4) (1 3)) (multiple-value-list (partition-if #'evenp '(1 2 3 4))))
  (check-equal '(nil nil) (multiple-value-list (partition-if #'evenp '())))
  (check-equal '(a b c (d)) (flatten '(a (b c) ((d)))))
  (check-equal '(a b) (flatten '(a nil b)))
  (check-equal '((c d) (d) c) (list (rest2 '(a b c d)) (rest3 '(a b c d)) (last1 '(a b c))))
  (check-equal '((a) (a) (1 1 2 2)) (list (mklist 'a) (mklist '(a)) (mappend #'(lambda (x) (list x x)) '(1 2))))
  (check-equal '(t nil nil) (list (starts-with '(a b) 'a) (starts-with '(b a) 'a) (starts-with 'a 'a)))
  (check-equal '(x nil) (list (find-anywhere 'x '(a (b (x)))) (find-anywhere 'y '(a (b (x))))))
  (check-equal '(t nil) (list (find-if-anywhere #'numberp '(a (b 1))) (find-anywhere-if #'numberp '(a (b)))))
  ;; Distinct leaves; the tail is walked before the head.
  (check-equal '(3 1 2) (unique-find-anywhere-if #'numberp '(a 1 (2 3 1) 2)))
  (check-equal '(1 2 1) (find-all 3 '(1 3 2 1) :test #'>))
  (check-equal '(3) (find-all 3 '(1 3 2 1) :test-not #'>))
  (check-equal '(2 4) (find-all-if #'evenp '(1 2 3 4)))
  (check-equal '((b 2)) (member-equal '(b 2) '((a 1) (b 2))))
  (check-equal 7 (funcall (compose #'1+ #'(lambda (x) (* 2 x))) 3))
  (check-equal '(t nil) (list (length=1 '(a)) (length=1 '(a b))))
  (check-equal '(a nil a a) (list (first-or-nil '(a)) (first-or-nil 'a) (first-or-self '(a)) (first-or-self 'a)))
  (check-equal '(t nil) (list (not-null 0) (not-null nil)))
  (check-equal t (let ((x (list 1 2))) (member (random-elt x) x) t))
  (check-equal '((1 2 3) (3 1 2)) (let ((x (list 3 1 2))) (list (sort* x #'<) x)))
  (check-equal '(t nil) (let ((cell (cons 'a 'b)))
                          (list (eq (reuse-cons 'a 'b cell) cell) (eq (reuse-cons 'a 'c cell) cell))))
  (check-equal '(nil nil) (list (ignore 1 2) (requires "a" "b"))))

(deftest code-helpers
  (check-equal '(1 3 3 (3)) (let ((x 2)) (list (funcall-if nil 1) (funcall-if #'1+ x) (funcall-if '1+ x)
                                                 (funcall-if #'list 3))))
  (check-equal t (funcall-if (progn #'identity) t))
  (check-equal :first (read-time-case :first :second :third))
  (check-equal '(t t t t nil)
               (mapcar #'side-effect-free? '(x 3 (function car) (the fixnum x) (incf x))))
  ;; The code SEQ-REF builds walks a list and indexes a vector.
  (check-equal '((a b) (a b))
               (flet ((walk (seq)
                        (eval `(let ((s ',seq))
                                 (loop for i below 2 collect ,(seq-ref 's 'i))))))
                 (list (walk '(a b c)) (walk #(a b c)))))
  (check-equal '(5 7 nil)
               (let ((v (make-array 10 :fill-pointer 5)))
                 (list (progn (maybe-set-fill-pointer v 3) (fill-pointer v))
                       (progn (maybe-set-fill-pointer v 7) (fill-pointer v))
                       (maybe-set-fill-pointer (make-array 3) 2)))))

;;; ONCE-ONLY: an argument with side effects is evaluated once.
(defmacro square-once (x)
  (once-only (x) `(* ,x ,x)))

(deftest once-only
  (check-equal '(9 1) (let ((n 0)) (list (square-once (progn (incf n) 3)) n)))
  (check-equal '(* y y) (macroexpand-1 '(square-once y)))
  (check-equal 16 (let ((y 4)) (square-once y)))
  (check-equal '(:error t)
               (handler-case (macroexpand-1 '(once-only ((x)) x))
                 (error () (list :error t)))))

;;; Memoisation: the body runs once per first argument.
(defvar *double-calls* 0)
(defun-memo slow-double (x)
  (incf *double-calls*)
  (* 2 x))

(deftest memoisation
  (check-equal '(8 8 10 2) (list (slow-double 4) (slow-double 4) (slow-double 5) *double-calls*))
  (check-equal t (hash-table-p (get 'slow-double 'memo)))
  (check-equal '(8 3) (progn (clear-memoize 'slow-double) (list (slow-double 4) *double-calls*)))
  ;; A key and test of one's own: lists compared by EQUAL.
  (check-equal '(2 1)
               (let* ((calls 0)
                      (f (memo #'(lambda (x) (incf calls) (length x)) :test #'equal :name 'by-list)))
                 (funcall f (list 1 2))
                 (list (funcall f (list 1 2)) calls))))

(deftest delays
  (check-equal '(3 3 1)
               (let* ((n 0) (d (delay (incf n) 3)))
                 (list (force d) (force d) n)))
  (check-equal 5 (force 5)))

;;; A pool of four-element buffers, two made ahead.
(defresource buffer :constructor (make-array 4) :initial-copies 2)
(defresource scratch :constructor (list 'new))

(deftest resources
  (check-equal '(2 10) (list (fill-pointer *buffer-resource*) (array-dimension *buffer-resource* 0)))
  (check-equal '(0 10) (list (fill-pointer *scratch-resource*) (array-dimension *scratch-resource* 0)))
  (check-equal 'pool (defresource pool :constructor 1 :initial-copies 12))
  (check-equal '(12 12) (list (fill-pointer *pool-resource*) (array-dimension *pool-resource* 0)))
  ;; The element goes back to the pool after the body, which gives the value.
  (check-equal '(1 4 :done 2 t)
               (let (seen inside)
                 (let ((value (with-resource (b buffer)
                                (setf seen b
                                      inside (list (fill-pointer *buffer-resource*) (length b)))
                                :done)))
                   (append inside
                           (list value (fill-pointer *buffer-resource*)
                                 (eq seen (aref *buffer-resource* 1)))))))
  ;; With the protect flag it goes back also on a non-local exit.
  (check-equal 2 (progn (catch 'out (with-resource (b buffer t) (throw 'out b)))
                        (fill-pointer *buffer-resource*)))
  ;; An empty pool runs the constructor.
  (check-equal '((new) 1) (let ((x (allocate-scratch)))
                            (deallocate-scratch x)
                            (list x (fill-pointer *scratch-resource*)))))

(deftest queues
  (check-equal '(t (1 2) 1 (2) t (3 4 5 6) 3)
               (let ((q (make-queue)) (out '()))
                 (push (empty-queue-p q) out)
                 (enqueue 1 q) (enqueue 2 q)
                 (push (copy-list (queue-contents q)) out)
                 (push (front q) out)
                 (dequeue q)
                 (push (copy-list (queue-contents q)) out)
                 (dequeue q)
                 (push (empty-queue-p q) out)
                 (enqueue 3 q)
                 (queue-nconc q (list 4 5))
                 (queue-nconc q nil)
                 (enqueue 6 q)
                 (push (copy-list (queue-contents q)) out)
                 (push (front q) out)
                 (nreverse out))))

(define-enumerated-type colour red green blue)

(deftest enumerated-types
  (check-equal '(0 2 green 1 nil) (list red blue (colour->symbol 1) (symbol->colour 'green) (symbol->colour 'pink)))
  (check-equal '(t nil) (list (typep 2 'colour) (typep 3 'colour))))

(deftest debugging-output
  (check-equal (format nil "seen 1~%  ")
               (let ((*dbg-ids* nil)
                     (*debug-io* (make-string-output-stream)))
                 (dbg :quiet "not seen")
                 (debug :trace :more)
                 (dbg :trace "seen ~a" 1)
                 (dbg-indent :more 1 "")
                 (undebug :trace)
                 (dbg :trace "not seen")
                 (prog1 (get-output-stream-string *debug-io*)
                   (undebug))))
  (check-equal nil (progn (debug :a :b) (undebug) *dbg-ids*)))
