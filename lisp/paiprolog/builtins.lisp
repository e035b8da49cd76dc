;;;; Predicates written in Lisp: control, unification and term order, type
;;;; tests, term construction, arithmetic, the database, all solutions,
;;;; streams, atoms, and bridges to Lisp. Each is NAME/ARITY of the
;;;; arguments and a continuation, called once per solution.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "PAIPROLOG")

(defun unbound-var-p (x)
  (and (var-p x) (not (bound-p x))))

(defun has-free-variable-p (term)
  (find-if-anywhere #'unbound-var-p (deref-exp term)))

;;; Control.

(defun true/0 (cont) (funcall cont))

;;; As a called goal the cut cuts nothing; in a clause it is compiled.
(defun !/0 (cont) (funcall cont))

(defun fail/0 (cont)
  (declare (cl:ignore cont))
  nil)

(defun call/1 (goal cont)
  "Prove GOAL; AND, OR and IF goals are compiled afresh for the call."
  (deref goal)
  (if (or (goal-and-p goal) (goal-or-p goal) (goal-if-p goal))
      (funcall (compile-predicate 'call/1-tmp-fun 0 (list (list '(call/1-tmp-fun) goal)))
               cont)
      (apply (make-predicate (predicate goal) (relation-arity goal))
             (append (args goal) (list cont)))))

(defun fail-if/1 (goal cont)
  "Negation as failure."
  (let ((old-trail (fill-pointer *trail*)))
    (block proved
      (call/1 goal #'(lambda () (return-from proved)))
      (undo-bindings! old-trail)
      (return-from fail-if/1 (funcall cont)))
    (undo-bindings! old-trail)
    nil))

(defun once/1 (goal cont)
  "The continuation for GOAL's first solution only."
  (let ((old-trail (fill-pointer *trail*)))
    (block first-solution
      (call/1 goal #'(lambda ()
                       (funcall cont)
                       (return-from first-solution))))
    (undo-bindings! old-trail)
    nil))

(defun repeat/0 (cont)
  (loop (funcall cont)))

(define-condition prolog-throw (condition)
  ((ball :initarg :ball :reader ball)))

(defun signal-ball (condition)
  ;; Unhandled, a ball is an error.
  (signal condition)
  (error "system error"))

(defun throw/1 (ball cont)
  (declare (cl:ignore cont))
  (signal-ball (make-condition 'prolog-throw :ball (deref-exp ball))))

(defun catch/3 (goal catcher recovery cont)
  (let ((old-trail (fill-pointer *trail*))
        (thrown nil))
    (handler-case (return-from catch/3 (call/1 goal cont))
      (prolog-throw (condition) (setf thrown condition)))
    (undo-bindings! old-trail)
    (when (unify! catcher (ball thrown))
      (return-from catch/3 (call/1 recovery cont)))
    (undo-bindings! old-trail)
    (signal-ball thrown)))

;;; Unification and comparison.

(defun =/2 (x y cont)
  (if (unify! x y) (funcall cont)))

(defun occurs-in-p (var term)
  (deref term)
  (cond ((eq var term) t)
        ((consp term) (or (occurs-in-p var (car term)) (occurs-in-p var (cdr term))))
        (t nil)))

(defun unify-with-occurs-check! (x y)
  (deref x)
  (deref y)
  (cond ((eql x y) t)
        ((var-p x) (and (not (occurs-in-p x y)) (set-binding! x y)))
        ((var-p y) (and (not (occurs-in-p y x)) (set-binding! y x)))
        ((and (consp x) (consp y))
         (and (unify-with-occurs-check! (car x) (car y))
              (unify-with-occurs-check! (cdr x) (cdr y))))
        (t nil)))

(defun unify-with-occurs-check/2 (x y cont)
  (if (unify-with-occurs-check! x y) (funcall cont)))

(defun |\\=/2| (x y cont)
  (let* ((old-trail (fill-pointer *trail*))
         (unified (unify! x y)))
    (undo-bindings! old-trail)
    (unless unified (funcall cont))))

(defun ==/2 (x y cont)
  (if (deref-equal x y) (funcall cont)))

(defun |\\==/2| (x y cont)
  (unless (deref-equal x y) (funcall cont)))

(defun term-rank (x)
  (cond ((var-p x) 0)
        ((floatp x) 1)
        ((integerp x) 2)
        ((symbolp x) 3)
        ((consp x) 4)
        (t 5)))

(defun term-precedes (x y)
  "X comes before Y in the standard order: free variables (by number),
floats, integers, symbols, compound terms (by length, then functor, then
arguments left to right), anything else."
  (deref x)
  (deref y)
  (if (eql x y)
      nil
      (let ((rank-x (term-rank x))
            (rank-y (term-rank y)))
        (if (/= rank-x rank-y)
            (< rank-x rank-y)
            (case rank-x
              (0 (< (var-name x) (var-name y)))
              ((1 2) (< x y))
              (3 (and (string< (symbol-name x) (symbol-name y)) t))
              (4 (let ((x (deref-exp x))
                       (y (deref-exp y)))
                   (let ((length-x (loop for tail on x count t))
                         (length-y (loop for tail on y count t)))
                     (if (/= length-x length-y)
                         (< length-x length-y)
                         (loop for tail-x on x
                               for tail-y on y
                               do (cond ((term-precedes (car tail-x) (car tail-y)) (return t))
                                        ((term-precedes (car tail-y) (car tail-x)) (return nil)))
                               finally (return nil))))))
              (t nil))))))

(defun @</2 (x y cont)
  (if (term-precedes x y) (funcall cont)))
(defun @>/2 (x y cont)
  (if (term-precedes y x) (funcall cont)))
(defun @=</2 (x y cont)
  (if (or (deref-equal x y) (term-precedes x y)) (funcall cont)))
(defun @>=/2 (x y cont)
  (if (or (deref-equal x y) (term-precedes y x)) (funcall cont)))

;;; Type tests.

(defun var/1 (x cont) (if (unbound-var-p x) (funcall cont)))
(defun nonvar/1 (x cont) (unless (unbound-var-p x) (funcall cont)))
(defun atom/1 (x cont) (if (symbolp (deref x)) (funcall cont)))
(defun number/1 (x cont) (if (numberp (deref x)) (funcall cont)))
(defun integer/1 (x cont) (if (integerp (deref x)) (funcall cont)))
(defun real/1 (x cont) (if (floatp (deref x)) (funcall cont)))
(defun atomicp (x)
  (or (symbolp x) (integerp x) (floatp x)))
(defun atomic/1 (x cont) (if (atomicp (deref x)) (funcall cont)))
(defun compound/1 (x cont) (if (consp (deref x)) (funcall cont)))

;;; Term construction.

(defun functor/3 (term name arity cont)
  (deref term)
  (cond ((consp term)
         (if (and (unify! name (first term))
                  (unify! arity (length (rest term))))
             (funcall cont)))
        ((not (unbound-var-p term))
         (if (and (unify! name term) (unify! arity 0))
             (funcall cont)))
        (t
         (assert (not (unbound-var-p name)))
         (assert (not (unbound-var-p arity)))
         (if (unify! term (cons (deref name)
                                (loop repeat (deref arity) collect (?))))
             (funcall cont)))))

(defun arg/3 (n term arg cont)
  (if (unify! arg (nth (deref n) (deref-exp term)))
      (funcall cont)))

(defun make-renamed-copy (term)
  "A copy of TERM with each distinct free variable replaced by one fresh
variable."
  (let ((renamed '()))
    (labels ((walk (x)
               (deref x)
               (cond ((var-p x)
                      (or (cdr (assoc x renamed))
                          (let ((new (?)))
                            (push (cons x new) renamed)
                            new)))
                     ((consp x) (cons (walk (car x)) (walk (cdr x))))
                     (t x))))
      (walk term))))

(defun copy-term/2 (term copy cont)
  (if (unify! copy (make-renamed-copy term))
      (funcall cont)))

(defun is/2 (var expression cont)
  (if (and (not (has-free-variable-p expression))
           (unify! var (eval (deref-exp expression))))
      (funcall cont)))

(defun arithmetic-compare (test x y cont)
  (if (and (not (has-free-variable-p x))
           (not (has-free-variable-p y))
           (funcall test (eval (deref-exp x)) (eval (deref-exp y))))
      (funcall cont)))

(defun |=:=/2| (x y cont) (arithmetic-compare #'= x y cont))
(defun |=\\=/2| (x y cont) (arithmetic-compare #'/= x y cont))
(defun </2 (x y cont) (arithmetic-compare #'< x y cont))
(defun =</2 (x y cont) (arithmetic-compare #'<= x y cont))
(defun >/2 (x y cont) (arithmetic-compare #'> x y cont))
(defun >=/2 (x y cont) (arithmetic-compare #'>= x y cont))

;;; The database. Asserted terms are stored with their variables' values
;;; in place, so that undoing later bindings leaves the stored clause as
;;; it was asserted, and with each free variable made a variable of the
;;; clause (a ?-symbol), so that every use of the clause gets fresh ones.

(defun clause/2 (head body cont)
  (let ((old-trail (fill-pointer *trail*)))
    (dolist (clause (get-clauses (predicate (deref-exp head))))
      (if (unify! (cons head body) clause)
          (funcall cont))
      (undo-bindings! old-trail))))

(defun split-clause (term)
  "Head and body of an asserted term (<- head . body), or of a fact."
  (let* ((term (deref-exp term))
         (term (sublis (mapcar #'(lambda (var) (cons var (symbol '? (var-name var))))
                               (unique-find-anywhere-if #'var-p term))
                       term)))
    (if (starts-with term '<-)
        (values (second term) (rest2 term))
        (values term '((true))))))

(defun asserta/1 (clause cont)
  (multiple-value-bind (head body) (split-clause clause)
    (add-clause (cons head body) :asserta t))
  (funcall cont))

(defun assertz/1 (clause cont)
  (multiple-value-bind (head body) (split-clause clause)
    (add-clause (cons head body)))
  (funcall cont))

(defun retract/1 (clause cont)
  (multiple-value-bind (head body) (split-clause clause)
    (retract-clause (cons head body)))
  (funcall cont))

;;; All solutions.

(defun collect-solutions (term goal key)
  ;; The values of KEY on TERM for each solution of GOAL, in order.
  (let ((old-trail (fill-pointer *trail*))
        (answers '()))
    (call/1 goal #'(lambda () (push (funcall key term) answers)))
    (undo-bindings! old-trail)
    (nreverse answers)))

(defun findall/3 (term goal result cont)
  (if (unify! result (collect-solutions term goal #'deref-exp))
      (funcall cont)))

(defun bagof/3 (term goal result cont)
  (let ((answers (collect-solutions term goal #'deref-exp)))
    (if (and answers (unify! result answers))
        (funcall cont))))

(defun setof/3 (term goal result cont)
  (let ((answers (collect-solutions term goal #'deref-copy)))
    (if (and answers
             (unify! result (remove-duplicates answers :test #'deref-equal :from-end t)))
        (funcall cont))))

;;; Streams. A stream argument is a stream or an alias given by open/4.

(defun get-stream (x)
  (deref x)
  (cond ((streamp x) x)
        ((symbolp x) (get x 'stream-alias))
        (t (error 'type-error :datum x :expected-type '(symbol stream)))))

(defun current-input/1 (stream cont)
  (if (unify! stream *standard-input*) (funcall cont)))
(defun current-output/1 (stream cont)
  (if (unify! stream *standard-output*) (funcall cont)))
(defun set-input/1 (stream cont)
  (setf *standard-input* (get-stream stream))
  (funcall cont))
(defun set-output/1 (stream cont)
  (setf *standard-output* (get-stream stream))
  (funcall cont))

(defun open/4 (source mode stream options cont)
  (let* ((source (deref-exp source))
         (mode (deref-exp mode))
         (options (deref-exp options))
         (type (second (assoc 'type options)))
         (element-type (cond ((or (null type) (eq type 'text)) 'character)
                             ((eq type 'binary) '(unsigned-byte 8))
                             (t (error 'type-error :datum type :expected-type '(text binary)))))
         (name (if (symbolp source) (symbol-name source) source))
         (opened (ecase mode
                   (read (open name :direction :input :element-type element-type))
                   (write (open name :direction :output :element-type element-type
                                     :if-exists :supersede :if-does-not-exist :create))
                   (append (open name :direction :output :element-type element-type
                                      :if-exists :append :if-does-not-exist :create)))))
    (dolist (option options)
      (when (starts-with option 'alias)
        (let ((alias (second option)))
          (setf (get alias 'stream-alias) opened)
          (push alias (get 'stream-aliases opened)))))
    (if (unify! stream opened) (funcall cont))))

(defun close/1 (stream cont)
  (close (get-stream stream))
  (funcall cont))
(defun close/2 (stream options cont)
  (declare (cl:ignore options))
  (close/1 stream cont))
(defun flush-output/0 (cont)
  (finish-output *standard-output*)
  (funcall cont))
(defun flush-output/1 (stream cont)
  (finish-output (get-stream stream))
  (funcall cont))
(defun set-stream-position/2 (stream position cont)
  (if (file-position (get-stream stream) (deref position)) (funcall cont)))

(defun char-atom (char) (intern (string char)))

(defun get-char/2 (stream char cont)
  (let ((read (read-char (get-stream stream) nil nil)))
    (if (unify! char (if read (char-atom read) 'end-of-file))
        (funcall cont))))
(defun get-char/1 (char cont) (get-char/2 *standard-input* char cont))
(defun put-char/2 (stream char cont)
  (write-char (char (atom-name (deref char)) 0) (get-stream stream))
  (funcall cont))
(defun put-char/1 (char cont) (put-char/2 *standard-output* char cont))
(defun get-code/2 (stream code cont)
  (if (unify! code (read-byte (get-stream stream) nil -1)) (funcall cont)))
(defun get-code/1 (code cont) (get-code/2 *standard-input* code cont))
(defun put-code/2 (stream code cont)
  (write-byte (deref code) (get-stream stream))
  (funcall cont))
(defun put-code/1 (code cont) (put-code/2 *standard-output* code cont))
(defun nl/1 (stream cont)
  (terpri (get-stream stream))
  (funcall cont))
(defun nl/0 (cont) (nl/1 *standard-output* cont))
(defun read/1 (term cont)
  (if (unify! term (read)) (funcall cont)))
(defun write/1 (term cont)
  (write (deref-exp term) :pretty t)
  (funcall cont))

;;; Atoms: strings of atoms are symbol names, characters one-character
;;; atoms.

(defun atom-name (atom)
  (if (symbolp atom) (symbol-name atom) (princ-to-string atom)))

(defun explode (atom)
  (map 'list #'char-atom (atom-name atom)))

(defun implode (atoms)
  (intern (map 'string #'(lambda (atom) (char (atom-name atom) 0)) atoms)))

(defun atom-length/2 (atom length cont)
  (if (unify! length (length (atom-name (deref atom)))) (funcall cont)))

(defun atom-concat/3 (a b c cont)
  (deref c)
  (if (unbound-var-p c)
      (if (unify! c (intern (concatenate 'string
                                         (atom-name (deref a))
                                         (atom-name (deref b)))))
          (funcall cont))
      (let ((name (atom-name c))
            (old-trail (fill-pointer *trail*)))
        (loop for split from 0 to (length name)
              do (if (and (unify! a (intern (subseq name 0 split)))
                          (unify! b (intern (subseq name split))))
                     (funcall cont))
                 (undo-bindings! old-trail)))))

(defun sub-atom/4 (atom before length sub cont)
  (let* ((name (atom-name (deref atom)))
         (size (length name))
         (old-trail (fill-pointer *trail*)))
    (loop for start from 0 to size
          do (loop for sub-length from 0 to (- size start)
                   do (if (and (unify! before (+ start 1))
                               (unify! length sub-length)
                               (unify! sub (intern (subseq name start (+ start sub-length)))))
                          (funcall cont))
                      (undo-bindings! old-trail)))))

(defun atom-chars/2 (atom chars cont)
  (deref atom)
  (if (if (unbound-var-p atom)
          (unify! atom (implode (deref-exp chars)))
          (unify! chars (explode atom)))
      (funcall cont)))

(defun char-code/2 (char code cont)
  (deref char)
  (if (if (unbound-var-p char)
          (unify! char (char-atom (code-char (mod (deref code) 256))))
          (unify! code (char-code (char (atom-name char) 0))))
      (funcall cont)))

(defun number-chars/2 (number chars cont)
  (deref number)
  (if (if (unbound-var-p number)
          (unify! number (read-from-string (symbol-name (implode (deref-exp chars)))))
          (unify! chars (explode (princ-to-string number))))
      (funcall cont)))

(defun number-codes/2 (number codes cont)
  (deref number)
  (if (if (unbound-var-p number)
          (unify! number (read-from-string (map 'string #'code-char (deref-exp codes))))
          (unify! codes (map 'list #'char-code (princ-to-string number))))
      (funcall cont)))

;;; Bridges to Lisp.

(defun lisp/2 (result form cont)
  (deref form)
  (if (and (consp form)
           (unify! result (apply (first form) (rest form))))
      (funcall cont)))

(defun lispd/2 (result form cont)
  (let ((form (deref-exp form)))
    (if (and (consp form)
             (unify! result (apply (first form) (rest form))))
        (funcall cont))))

(defun slot-value/3 (object accessors result cont)
  (deref object)
  (unless (null object)
    (let ((value object))
      ;; The list reads as nested calls: the last accessor applies first.
      (dolist (accessor (reverse (deref-exp accessors)))
        (setf value (funcall accessor value))
        (when (null value) (return)))
      (if (unify! result value) (funcall cont)))))

(defun member/2 (item list cont)
  "Once, when ITEM is one of LIST's elements; binds nothing."
  (let ((list (deref-exp list)))
    (if (and (consp list) (member (deref-exp item) list))
        (funcall cont))))

;;; Declared, without effect: they always fail.
(defun =.. (term list cont) (declare (cl:ignore term list cont)) nil)
(defun current-predicate/1 (name cont) (declare (cl:ignore name cont)) nil)
(defun abolish/1 (name cont) (declare (cl:ignore name cont)) nil)
(defun at-end-of-stream/0 (cont) (declare (cl:ignore cont)) nil)
(defun at-end-of-stream/1 (stream cont) (declare (cl:ignore stream cont)) nil)
