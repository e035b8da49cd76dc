;;; A stand-in for the guidance message engine: every variable and function
;;; that the guidance engine reads, writes and calls, behaving as the test
;;; sets it up and recording its calls. Loaded after the compiled modules,
;;; so its definitions replace theirs.
(in-package :cl-user)

;; What guidance reads.
(defparameter *idle-route-recalc-cycle* 750)
(defparameter *idle-route-recalc-timeout* 40)
(defparameter *route-recalc-timeout* 60)
(defparameter *route-recalc-min-advance* 300)
(defparameter *route-recalc-idle-advance* 2000)
(defparameter *route-recalc-max-advance* 5000)
(defparameter *route-recalc-max-messages* 100)
(defparameter *route-recalc-passes* 3)
(defparameter *route-recalc-dist-done* 0)
(defparameter *message-reset-distance* 1)
(defparameter *reroute-threshold* 100)
(defparameter *reroute-max-route-distance* 500)
(defparameter *course-fix-max-speed* 4)
(defparameter *full-fix-start-dist* 2000)
(defparameter *full-fix-max-dist* 10000)
(defparameter *unrel-gps-data-reroute-timeout* 5)
(defparameter *invalid-fix-time-reroute-timeout* 10)
(defparameter *reverse-speed-threshold* 4)
(defparameter *reverse-movement-reroute-timeout* 5)
(defparameter *point-threshold* 300)
(defparameter *route-finish-route-dist* 40)
(defparameter *default-user-wide-mm-tol* 0)
(defparameter *default-user-narrow-mm-tol* 0)
(defparameter *current-street-max-lookahead* 500)

;; What guidance writes.
(defparameter *key-points* nil)
(defparameter *current-pass-number* 0)
(defparameter *current-key-point-index* 0)
(defparameter *current-manoeuvre-name* nil)
(defparameter *current-manoeuvre-min-turnoff-distance* 0)
(defparameter *current-language* nil)
(defparameter *current-voice* nil)
(defparameter *current-key-point-distance* 0)
(defparameter *current-speed* 0)
(defparameter *current-heading* 0)
(defparameter *route-direction* 0)
(defparameter *point-direction* 0)
(defparameter *route-distance* 0)
(defparameter *point-distance* 0)

;; The test's table.
(defvar *stub-calls* nil)           ; newest first
(defvar *stub-messages* nil)        ; key points whose MATCH-POINT is true
(defvar *stub-names* nil)           ; ((kp . name-symbol) ...)
(defvar *stub-turnoff* 0)           ; the minimum turn-off distance a name comes with
(defvar *stub-dependencies* nil)    ; (((kp . pass) (index . pass) ...) ...)
(defvar *stub-throwing* nil)        ; names of the functions that throw
(defvar *stub-pass-ms* 0)           ; clock advance of every MATCH-POINT
(defvar *stub-commit-result* 1)

(defun stub-reset ()
  (setq *idle-route-recalc-timeout* 40 *route-recalc-timeout* 60 *route-recalc-min-advance* 300
        *route-recalc-idle-advance* 2000 *route-recalc-max-advance* 5000 *route-recalc-max-messages* 100
        *route-recalc-passes* 3 *message-reset-distance* 1 *current-manoeuvre-name* nil)
  (setq *stub-calls* nil *stub-messages* nil *stub-names* nil *stub-turnoff* 0 *stub-dependencies* nil
        *stub-throwing* nil *stub-pass-ms* 0 *stub-commit-result* 1))

(defun stub-record (&rest call) (push call *stub-calls*))

(defun stub-calls-text ()
  (format nil "~{~A~^ ~}" (mapcar (lambda (c) (format nil "~{~A~^:~}" c)) (reverse *stub-calls*))))

(defun stub-maybe-throw (name)
  (when (member name *stub-throwing*) (throw 'navcore-protect-tag nil)))

(defun unresolved-dependencies (pass)
  (stub-record 'deps *current-key-point-index* pass)
  (stub-maybe-throw 'unresolved-dependencies)
  (cdr (assoc (cons *current-key-point-index* pass) *stub-dependencies* :test #'equal)))

(defun dependent-key-point-index (d) (car d))
(defun required-dependent-pass (d) (cdr d))

(defun match-point (deps)
  (stub-record 'match *current-key-point-index* *current-pass-number* (length deps))
  (when (> *stub-pass-ms* 0) (stub-advance-clock *stub-pass-ms*))
  (stub-maybe-throw 'match-point)
  (let ((name (cdr (assoc *current-key-point-index* *stub-names*))))
    (when name
      (setq *current-manoeuvre-name* name
            *current-manoeuvre-min-turnoff-distance* *stub-turnoff*)))
  (and (member *current-key-point-index* *stub-messages*) t))

(defun commit-messages (kp distance)
  (stub-record 'commit kp distance)
  (stub-maybe-throw 'commit-messages)
  *stub-commit-result*)

(defun hide-all-messages (kp)
  (stub-record 'hide kp)
  (stub-maybe-throw 'hide-all-messages))

(defun reset-messages (kp) (stub-record 'reset kp))

(defun update-hint-index (u)
  (stub-record 'hint u)
  (stub-maybe-throw 'update-hint-index))

(defun process-markers () (stub-record 'markers))
