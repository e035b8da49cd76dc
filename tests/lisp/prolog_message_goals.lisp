;;;; The goals of the manoeuvre rules that set the message engine's state:
;;;; priority, standalone and messages compile into assignments.

(in-package "PAIPROLOG")
(import '(cl-user::deftest cl-user::check-equal))

;;; The message engine's variables, and a MAKE-MESSAGE that records its
;;; calls.
(defvar cl-user::*current-manoeuvre-priority* nil)
(defvar cl-user::*current-manoeuvre-standalone* nil)
(defvar cl-user::*current-manoeuvre-messages* nil)
(defvar cl-user::*next-manoeuvre-silent* nil)
(defvar cl-user::*disable-make-message* nil)
(defvar *made* '())
(defun cl-user::make-message (spec)
  (push spec *made*)
  (list :made spec))

(defun proved-p (goal)
  (prolog-compile-symbols)
  (block proved
    (funcall (make-predicate goal 0) #'(lambda () (return-from proved t)))
    nil))

(defun fresh-state ()
  (setf cl-user::*current-manoeuvre-priority* :unset
        cl-user::*current-manoeuvre-standalone* :unset
        cl-user::*current-manoeuvre-messages* :unset
        cl-user::*next-manoeuvre-silent* nil
        cl-user::*disable-make-message* nil
        *made* '()))

(<- (spec-list ((:text turn) (:voice left))))
(<- (late-priority) (fail) (cl-user::priority 3))
(<- (set-priority) (cl-user::priority 3))
(<- (silenced) (cl-user::messages ((:text a) (:voice b))))
(<- (bound-messages) (spec-list ?m) (cl-user::messages ?m))
(<- (alone-nil) (cl-user::standalone nil))
(<- (alone) (cl-user::standalone))
(<- (no-messages) (cl-user::messages))
(<- (silent-next) (cl-user::messages ((:text a)) :next-manoeuvre-silent))
(<- (other-keyword) (cl-user::messages ((:text a)) :other))
(<- (set-then-fail) (cl-user::priority 9) (cl-user::standalone nil) (cl-user::messages ()) (fail))
(<- (symbol-priority) (cl-user::priority high))

(deftest message-goals
  ;; Tests that fail first leave the priority alone.
  (check-equal '(nil :unset t 3)
               (progn (fresh-state)
                      (list (proved-p 'late-priority) cl-user::*current-manoeuvre-priority*
                            (proved-p 'set-priority) cl-user::*current-manoeuvre-priority*)))
  (check-equal '(t high) (progn (fresh-state)
                                (list (proved-p 'symbol-priority) cl-user::*current-manoeuvre-priority*)))
  ;; Disabled: no message made, the list is NIL.
  (check-equal '(t nil nil)
               (progn (fresh-state)
                      (setf cl-user::*disable-make-message* t)
                      (list (proved-p 'silenced) cl-user::*current-manoeuvre-messages* *made*)))
  ;; A list bound by an earlier goal, dereferenced, one call per element.
  (check-equal '(t ((:made (:text turn)) (:made (:voice left))) ((:text turn) (:voice left)))
               (progn (fresh-state)
                      (list (proved-p 'bound-messages) cl-user::*current-manoeuvre-messages*
                            (reverse *made*))))
  (dolist (c '((alone-nil nil :unset nil)
               (alone t :unset nil)
               (no-messages :unset nil nil)
               (silent-next :unset ((:made (:text a))) t)
               (other-keyword :unset ((:made (:text a))) nil)))
    (destructuring-bind (goal standalone messages silent) c
      (check-equal (list goal t standalone messages silent)
                   (progn (fresh-state)
                          (list goal (proved-p goal) cl-user::*current-manoeuvre-standalone*
                                cl-user::*current-manoeuvre-messages* cl-user::*next-manoeuvre-silent*)))))
  ;; Assignments are not undone when a later goal fails.
  (check-equal '(nil 9 nil nil)
               (progn (fresh-state)
                      (list (proved-p 'set-then-fail) cl-user::*current-manoeuvre-priority*
                            cl-user::*current-manoeuvre-standalone* cl-user::*current-manoeuvre-messages*)))
  ;; The compiled clause is assignments, no call and no binding.
  (check-equal '(progn (setf cl-user::*current-manoeuvre-priority* 3) (funcall cont))
               (third (fourth (let ((*intern-?-symbols* t))
                                (predicate-definition 'set-priority 0 (get-clauses 'set-priority)))))))
