;;;; The guidance message engine: its package set-up, global variables and
;;;; constants.
;;;;
;;;; The engine turns the key points of a route into guidance messages: it
;;;; runs the manoeuvre rule base on each key point, keeps the manoeuvres
;;;; and messages that result, decides by distance and speed when each
;;;; message is shown, and drives the text, bitmap and audio sinks.
;;;; Distances are metres, speeds metres per second, times seconds unless
;;;; said otherwise, angles whole degrees.
;;;;
;;;; Compiled unchecked: callers pass well-typed arguments.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "CL-USER")

(eval-when (:compile-toplevel :load-toplevel :execute)
  (use-package "PAIPROLOG"))

;;; Engine functions (registered by the engine before the module runs, or
;;; by route guidance when it starts).
(declaim (ftype function se-log query-perf-counter query-perf-counter-frequency
                normalize0-360 normalize+-180
                retrieve-key-point add-marker key-point-place-p lookaround-name-internal
                update-debug-banner set-view-control-values
                audio-sink-clear audio-sink-push audio-sink-push-pause audio-sink-play
                audio-sink-stop audio-sink-length
                bitmap-sink-clear bitmap-sink-push bitmap-sink-show bitmap-sink-hide
                text-sink-show text-sink-hide))

;;; A constant whose value is not a number or a character is made once: a
;;; second load keeps the first value, as DEFCONSTANT needs an EQL one.
(defmacro define-stable-constant (name value)
  `(defconstant ,name (if (boundp ',name) (symbol-value ',name) ,value)))

;;; ---------------------------------------------------------------------
;;; Variables set at every load.

(defparameter *current-speed* 0)
(defparameter *current-heading* 0)
;; Looked up by the engine, which never assigns them.
(defparameter *route-direction* 0)
(defparameter *point-direction* 0)
(defparameter *route-distance* 0)
(defparameter *point-distance* 0)
(defparameter *current-key-point-distance* 0)
;; Bound by commit-messages while it runs.
(defparameter *commit-key-point* nil)
(defparameter *commit-key-point-index* 0)
(defparameter *commit-messages-distance* 0)
(defparameter *route-recalc-dist-done* 0)
(defparameter *default-image-message-opacity* 223)
(defparameter *next-manoeuvre-image-message-opacity* 150)
(defparameter *perf-msg-level* 0)
(defparameter *log-enabled* t)
(defparameter *console-log-enabled* t)
(defparameter *disable-make-message* nil)
(defparameter *fix-voice-inter-manoeuvre-distance* t)
(defparameter *edge-angle-cache* (make-hash-table :size 1024 :test 'equal))
;; Clip names are strings compared without regard to case, or symbols.
(defparameter *voice-clip-length-cache* (make-hash-table :test 'equalp))

;; Parameter sets of the rule base's message templates: distance,
;; speed (km/h), growth factor and off-distance.
(defparameter *im1-dist* 10000)
(defparameter *im1-speed* 60)
(defparameter *im1-mult* 0)
(defparameter *im1-stop* 0)
(defparameter *fvc-dist* 500)
(defparameter *fvc-speed* 40)
(defparameter *fvc-mult* 1)
(defparameter *fvc-stop* 600)
(defparameter *ivc1-dist* 200)
(defparameter *ivc1-speed* 40)
(defparameter *ivc1-mult* 1)
(defparameter *ivc1-stop* 70)
(defparameter *lvc-dist* 60)
(defparameter *lvc-speed* 40)
(defparameter *lvc-mult* 1.1)
(defparameter *lvc-stop* 0)

;; Turn-angle thresholds of the rule base.
(defparameter *sa* 12)
(defparameter *alternative* 30)
(defparameter *smooth-turn* 45)
(defparameter *normal-turn* 90)

;; Read by route guidance.
(defparameter *reroute-max-route-distance* 500)
(defparameter *route-recalc-passes* 3)
(defparameter *route-recalc-max-messages* 5)
(defparameter *route-recalc-max-advance* 5000000)
(defparameter *route-recalc-idle-advance* 5000)
(defparameter *route-recalc-min-advance* 500)
(defparameter *route-recalc-timeout* 250)
(defparameter *idle-route-recalc-timeout* 250)
(defparameter *idle-route-recalc-cycle* 750)
(defparameter *count-key-points-max* 8)
(defparameter *full-fix-start-dist* 2000)
(defparameter *full-fix-max-dist* 10000)
(defparameter *off-route-threshold* 100)
(defparameter *reroute-threshold* 100)
(defparameter *point-threshold* 300)
(defparameter *course-fix-max-speed* 4)
(defparameter *reverse-speed-threshold* 4)
(defparameter *reverse-movement-reroute-timeout* 5)
(defparameter *invalid-fix-time-reroute-timeout* 10)
;; A number of key points.
(defparameter *message-reset-distance* 4)
(defparameter *unrel-gps-data-reroute-timeout* 5)
(defparameter *route-finish-route-dist* 40)
(defparameter *straight-ahead-sign-replacement-distance* 50000)
(defparameter *bidirectional-start-edge-threshold* 2000)
(defparameter *ui-normalizer-values* (vector 0.0 0.4 0.9))
(defparameter *max-norm-dist-rank* 10)
;; Parts of the voice folder's name, set by route guidance from the product
;; properties.
(defparameter *current-language* "ru_RU")
(defparameter *current-voice* "male")
(defparameter *off-route-messages* nil)
(defparameter *route-start-messages* nil)
(defparameter *route-finish-messages* '((:voice (|destination_1_2| |destination_2| :point-direction))))
(defparameter *default-map-wide-mm-tol* 60)
(defparameter *default-map-narrow-mm-tol* 60)
(defparameter *default-user-wide-mm-tol* 0)
(defparameter *default-user-narrow-mm-tol* 0)
(defparameter *current-street-max-lookahead* 500)
(defparameter *long-uturn-threshold* 500)

;;; ---------------------------------------------------------------------
;;; Variables that keep a value given before the module loads.

;; Set by the boot to the program folder, with a slash at the end.
(declaim (special *application-directory*))

(defvar *key-points* nil)
(defvar *current-key-point-index* 0)
(defvar *current-manoeuvre-priority* 0)
(defvar *current-manoeuvre-messages* nil)
(defvar *current-manoeuvre-next-manoeuvre* nil)
(defvar *current-manoeuvre-next-manoeuvre-distance* 0)
(defvar *next-manoeuvre-silent* nil)
(defvar *current-manoeuvre-standalone* nil)
(defvar *current-manoeuvre-name* nil)
(defvar *current-manoeuvre-min-turnoff-distance* 0)
(defvar *point-stack* nil)
(defvar *current-pass-number* nil)

;;; ---------------------------------------------------------------------
;;; Constants.

;; Levels of SE-LOG.
(defconstant +se-log-info+ 1)
(defconstant +se-log-warn+ 2)
(defconstant +se-log-error+ 3)
(defconstant +se-log-fatal-error+ 4)

;;; Banner bitmaps: each constant holds its own name in upper case, the
;;; resource id of the bitmap.
(defmacro define-banners (&rest names)
  `(progn
     ,@(mapcar #'(lambda (name)
                   `(define-stable-constant ,name ,(string-upcase (symbol-name name))))
               names)))

(define-banners
  ban_empty ban_start ban_finish
  ban_turn_15 ban_turn_30 ban_turn_45 ban_turn_60 ban_turn_75 ban_turn_90
  ban_turn_105 ban_turn_120 ban_turn_135 ban_turn_150 ban_turn_165 ban_turn_172 ban_turn_180
  ban_turn_15mns ban_turn_30mns ban_turn_45mns ban_turn_60mns ban_turn_75mns ban_turn_90mns
  ban_turn_105mns ban_turn_120mns ban_turn_135mns ban_turn_150mns ban_turn_165mns ban_turn_172mns
  ban_uturn_left ban_uturn_right ban_bifurcation_left ban_bifurcation_right
  ban_entrance_left ban_entrance_right ban_keep_left ban_keep_right
  ban_round_left_0 ban_round_left_1 ban_round_left_2 ban_round_left_3 ban_round_left_4
  ban_round_left_5 ban_round_left_6 ban_round_left_7 ban_round_left_8 ban_round_left_9
  ban_round_right_0 ban_round_right_1 ban_round_right_2 ban_round_right_3 ban_round_right_4
  ban_round_right_5 ban_round_right_6 ban_round_right_7 ban_round_right_8 ban_round_right_9
  ban_turn_left_uturn_right ban_turn_right_uturn_left
  ban_exit_left ban_exit_right ban_exit_left_steep ban_exit_right_steep
  ban_middle_1 ban_middle_2 ban_middle_3 ban_middle_4 ban_middle_5
  ban_middle_6 ban_middle_7 ban_middle_8 ban_middle_9)

;;; The banner of the next via point (update-hint-index changes it).
(defparameter ban_via ban_middle_1)

;;; Road layer classes, by the names of the layers: the higher the class,
;;; the more important the road.
(eval-when (:compile-toplevel :load-toplevel :execute)
(defparameter *layer-classes*
  '((|Freeways| 23) (|Freeways Poor| 22) (|Main Roads| 21) (|Main Roads Poor| 20)
    (|Other Roads| 19) (|Other Roads Poor| 18)
    (|Local Connecting Roads| 17) (|Local Connecting Roads Poor| 16)
    (|Local Roads HI| 15) (|Local Roads HI Poor| 14)
    (|Local Roads MI| 13) (|Local Roads MI Poor| 12)
    (|Local Roads LI| 11) (|Local Roads LI Poor| 10)
    (|Parallel Roads| 9) (|Parallel Roads Poor| 8)
    (|Slip Roads| 7) (|Slip Roads Poor| 6)
    (|Service & parking Roads| 5) (eta 4) (|Passageways| 3) (|Walkways| 2)
    (|Pedestrian Zones| 1) (|No layer| 0) (|internal:Graph| 0))))

(defmacro define-layer-classes ()
  `(progn
     ,@(mapcar #'(lambda (entry) `(defconstant ,(first entry) ,(second entry)))
               *layer-classes*)))
(define-layer-classes)

;;; The class of a layer by its name, whatever the package of the layer's
;;; symbol; names outside the table have none.
(defparameter *layer-class-table*
  (let ((table (make-hash-table :test 'equal)))
    (dolist (entry *layer-classes* table)
      (setf (gethash (symbol-name (first entry)) table) (second entry)))))

;;; Spoken distances: the lower limit in metres of each clip, largest first.
(define-stable-constant +audio-clip-distances+
  '((4700 "in5km") (3700 "in4km") (2700 "in3km") (1800 "in2km") (1350 "in1,5km")
    (970 "in1km") (870 "in900") (770 "in800") (670 "in700") (570 "in600")
    (470 "in500") (380 "in400") (330 "in350") (280 "in300") (230 "in250")
    (180 "in200") (140 "in150") (90 "in100") (80 "in80") (70 "in70")
    (60 "in60") (50 "in50") (40 "in40") (30 "in30") (20 "in20")
    (15 "in15") (10 "in10")))
