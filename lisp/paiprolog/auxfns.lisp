;;;; General helpers the engine is written with: tree searches, code-building
;;;; macros, memoisation, delayed values, resource pools, queues and
;;;; debugging output.
;;;;
;;;; The run time has DEFMETHOD, MAP-INTO, COMPLEMENT and
;;;; WITH-COMPILATION-UNIT of its own; none is defined here.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "PAIPROLOG")

;;; Used by macros while they expand, so present at compile time too.
(eval-when (:compile-toplevel :load-toplevel :execute)

  (defun starts-with (list x)
    "LIST is a cons whose first element is X."
    (and (consp list) (eql (first list) x)))

  (defun side-effect-free? (exp)
    "Evaluating EXP more than once (or not at all) changes nothing."
    (or (constantp exp) (atom exp) (starts-with exp 'function)
        (and (starts-with exp 'the)
             (side-effect-free? (third exp)))))

  (defun length=1 (x)
    "X is a list of exactly one element."
    (and (consp x) (null (cdr x))))

  (defun mappend (fn list)
    "The results of FN on each element of LIST, appended."
    (apply #'append (mapcar fn list))))

(defmacro once-only (variables &body body)
  "For a macro body: the expansion BODY builds refers to each of VARIABLES,
whose values are forms, as if it were evaluated once. Forms without side
effects are used as they are; others are bound to temporaries first."
  (assert (every #'symbolp variables))
  (let ((temps (loop repeat (length variables) collect (gensym "ONCE"))))
    `(if (every #'side-effect-free? (list ,@variables))
         (progn ,@body)
         (list 'let
               (list ,@(mapcar #'(lambda (temp var) `(list ',temp ,var))
                               temps variables))
               (let ,(mapcar #'(lambda (var temp) `(,var ',temp))
                             variables temps)
                 ,@body)))))

(defmacro funcall-if (fn arg)
  "ARG, passed through FN when FN is not NIL."
  (let ((fn-var (gensym "FN")))
    `(let ((,fn-var ,fn))
       (if ,fn-var (funcall ,fn-var ,arg) ,arg))))

(defmacro read-time-case (first-case &rest other-cases)
  "The first case; the others are alternatives for other run times."
  (declare (cl:ignore other-cases))
  first-case)

(defun rest2 (x) (rest (rest x)))
(defun rest3 (x) (rest (rest (rest x))))

(defun find-anywhere (item tree)
  "ITEM when it is a leaf of TREE (by EQL), else NIL."
  (cond ((eql item tree) tree)
        ((atom tree) nil)
        ((find-anywhere item (first tree)))
        ((find-anywhere item (rest tree)))))

(defun find-if-anywhere (predicate tree)
  "Whether PREDICATE holds for some leaf of TREE."
  (if (atom tree)
      (funcall predicate tree)
      (or (find-if-anywhere predicate (first tree))
          (find-if-anywhere predicate (rest tree)))))

(setf (symbol-function 'find-anywhere-if) #'find-if-anywhere)

(defun unique-find-anywhere-if (predicate tree &optional found-so-far)
  "The distinct leaves of TREE satisfying PREDICATE, added to FOUND-SO-FAR.
The tail is walked before the head."
  (if (atom tree)
      (if (funcall predicate tree)
          (adjoin tree found-so-far)
          found-so-far)
      (unique-find-anywhere-if
       predicate (first tree)
       (unique-find-anywhere-if predicate (rest tree) found-so-far))))

(setf (symbol-function 'unique-find-if-anywhere) #'unique-find-anywhere-if)

(defun find-all (item sequence &rest keyword-args
                 &key (test #'eql) test-not &allow-other-keys)
  "The elements of SEQUENCE that match ITEM under TEST (or not under TEST-NOT)."
  (if test-not
      (apply #'remove item sequence :test-not (complement test-not) keyword-args)
      (apply #'remove item sequence :test (complement test) keyword-args)))

(setf (symbol-function 'find-all-if) #'remove-if-not)

(defun partition-if (pred list)
  "Two values: the elements of LIST satisfying PRED and the others, in order."
  (let ((yes '()) (no '()))
    (dolist (item list)
      (if (funcall pred item) (push item yes) (push item no)))
    (values (nreverse yes) (nreverse no))))

(defun maybe-add (op exps &optional if-nil)
  "IF-NIL for no EXPS, the expression itself for one, else (OP . EXPS)."
  (cond ((null exps) if-nil)
        ((length=1 exps) (first exps))
        (t (cons op exps))))

(defun seq-ref (seq index)
  "Code taking the next element of SEQ: the head of a list (popped), or the
element at INDEX of a vector."
  `(if (listp ,seq)
       (prog1 (first ,seq) (setq ,seq (the list (rest ,seq))))
       (aref ,seq ,index)))

(defun maybe-set-fill-pointer (array new-length)
  "Raise ARRAY's fill pointer to NEW-LENGTH, when it has one and is lower."
  (when (and (arrayp array) (array-has-fill-pointer-p array))
    (setf (fill-pointer array) (max (fill-pointer array) new-length))))

(defun last1 (list) (first (last list)))

(defun mklist (x) (if (listp x) x (list x)))

(defun flatten (exp)
  "EXP with one level of nested lists removed."
  (mappend #'mklist exp))

(defun random-elt (seq) (elt seq (random (length seq))))

(defun member-equal (item list) (member item list :test #'equal))

(defun compose (&rest functions)
  "A function of one argument applying FUNCTIONS from right to left."
  #'(lambda (x) (reduce #'funcall functions :from-end t :initial-value x)))

;;; Debugging output, to *DEBUG-IO*, for the identifiers switched on.

(defvar *dbg-ids* nil)

(defun dbg (id format-string &rest args)
  (when (member id *dbg-ids*)
    (fresh-line *debug-io*)
    (apply #'format *debug-io* format-string args)))

(defun debug (&rest ids)
  (setf *dbg-ids* (union ids *dbg-ids*)))

(defun undebug (&rest ids)
  "Switch IDS off; without IDS, all."
  (setf *dbg-ids* (if (null ids) nil (set-difference *dbg-ids* ids))))

(defun dbg-indent (id indent format-string &rest args)
  (when (member id *dbg-ids*)
    (fresh-line *debug-io*)
    (dotimes (i indent) (princ "  " *debug-io*))
    (apply #'format *debug-io* format-string args)))

;;; Memoisation: a function's results cached by the key of its argument
;;; list, the table kept under the property MEMO of its name.

(defun memo (fn &key (key #'first) (test #'eql) name)
  (let ((table (make-hash-table :test test)))
    (setf (get name 'memo) table)
    #'(lambda (&rest args)
        (let ((k (funcall key args)))
          (multiple-value-bind (value found) (gethash k table)
            (if found
                value
                (setf (gethash k table) (apply fn args))))))))

(defun clear-memoize (fn-name)
  (let ((table (get fn-name 'memo)))
    (when table (clrhash table))))

(defun memoize (fn-name &key (key #'first) (test #'eql))
  "Replace FN-NAME's global definition by a memoised version."
  (clear-memoize fn-name)
  (setf (symbol-function fn-name)
        (memo (symbol-function fn-name) :name fn-name :key key :test test)))

(defmacro defun-memo (fn args &body body)
  `(memoize (defun ,fn ,args . ,body)))

;;; Delayed values, computed on first use.

(defstruct delay value (computed? nil))

(defmacro delay (&rest body)
  `(make-delay :value #'(lambda () . ,body)))

(defun force (delay)
  (if (not (delay-p delay))
      delay
      (progn
        (unless (delay-computed? delay)
          (setf (delay-value delay) (funcall (delay-value delay))
                (delay-computed? delay) t))
        (delay-value delay))))

;;; Resource pools: *NAME-RESOURCE* holds the free elements,
;;; ALLOCATE-NAME takes one (or constructs it) and DEALLOCATE-NAME gives it
;;; back.

(defmacro defresource (name &key constructor (initial-copies 0)
                       (size (max initial-copies 10)))
  (let ((resource (symbol '* name '-resource*))
        (deallocate (symbol 'deallocate- name))
        (allocate (symbol 'allocate- name)))
    `(progn
       (defparameter ,resource (make-array ,size :fill-pointer 0))
       (defun ,allocate ()
         (if (= (fill-pointer ,resource) 0)
             ,constructor
             (vector-pop ,resource)))
       (defun ,deallocate (,name)
         (vector-push-extend ,name ,resource))
       ,(if (> initial-copies 0)
            `(mapc #',deallocate (loop repeat ,initial-copies collect (,allocate))))
       ',name)))

(defmacro with-resource ((var resource &optional protect) &body body)
  "BODY with VAR bound to an element of RESOURCE, given back afterwards.
With PROTECT the element goes back on every way out."
  (let ((allocate (symbol 'allocate- resource))
        (deallocate (symbol 'deallocate- resource)))
    (if protect
        `(let ((,var nil))
           (unwind-protect
                (progn (setf ,var (,allocate)) ,@body)
             (unless (null ,var) (,deallocate ,var))))
        `(let ((,var (,allocate)))
           (multiple-value-prog1 (progn ,@body)
             (,deallocate ,var))))))

;;; Queues: a cons whose head points at the last cell and whose tail is
;;; the contents.

(defun queue-contents (q) (cdr q))

(defun make-queue ()
  (let ((q (cons nil nil)))
    (setf (car q) q)))

(defun enqueue (item q)
  (setf (car q) (setf (rest (car q)) (cons item nil)))
  q)

(defun dequeue (q)
  (pop (cdr q))
  (when (null (cdr q)) (setf (car q) q))
  q)

(defun front (q) (first (queue-contents q)))

(defun empty-queue-p (q) (null (queue-contents q)))

(defun queue-nconc (q list)
  "Append LIST (destructively) to the end of Q."
  (when list
    (setf (car q) (last (setf (rest (car q)) list))))
  q)

(defun sort* (seq pred &key key)
  "SEQ sorted without touching it."
  (sort (copy-seq seq) pred :key key))

(defun reuse-cons (x y x-y)
  "X-Y when its parts are X and Y, else a new cons of them."
  (if (and (eql x (car x-y)) (eql y (cdr x-y)))
      x-y
      (cons x y)))

(defmacro define-enumerated-type (type &rest elements)
  "TYPE is the integers 0 to n-1; TYPE->SYMBOL and SYMBOL->TYPE convert, and
each element is a constant of its number."
  `(progn
     (deftype ,type () '(integer 0 ,(- (length elements) 1)))
     (defun ,(symbol type '->symbol) (,type)
       (elt ',elements ,type))
     (defun ,(symbol 'symbol-> type) (symbol)
       (position symbol ',elements))
     ,@(loop for element in elements
             for i from 0
             collect `(defconstant ,element ,i))))

(defun not-null (x) (not (null x)))

(defun first-or-nil (x) (if (consp x) (first x) nil))

(defun first-or-self (x) (if (consp x) (first x) x))

;;; The continuation of top-level queries; file requirements of rule
;;; sources are met by the compiled modules.
(defun ignore (&rest args)
  (declare (cl:ignore args))
  nil)

(defun requires (&rest files)
  (declare (cl:ignore files))
  nil)
