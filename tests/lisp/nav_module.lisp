;;;; The guidance message engine as the boot leaves it: the variables'
;;;; defaults, the constants, the records and their defaults.

(in-package :cl-user)

(deftest variable-defaults
  (dolist (c '((*current-speed* 0) (*current-heading* 0) (*route-direction* 0) (*point-direction* 0)
               (*route-distance* 0) (*point-distance* 0) (*current-key-point-distance* 0)
               (*commit-key-point* nil) (*commit-key-point-index* 0) (*commit-messages-distance* 0)
               (*route-recalc-dist-done* 0) (*default-image-message-opacity* 223)
               (*next-manoeuvre-image-message-opacity* 150) (*perf-msg-level* 0) (*log-enabled* t)
               (*console-log-enabled* t) (*disable-make-message* nil)
               (*fix-voice-inter-manoeuvre-distance* t) (ban_via "BAN_MIDDLE_1")
               (*im1-dist* 10000) (*im1-speed* 60) (*im1-mult* 0) (*im1-stop* 0)
               (*fvc-dist* 500) (*fvc-speed* 40) (*fvc-mult* 1) (*fvc-stop* 600)
               (*ivc1-dist* 200) (*ivc1-speed* 40) (*ivc1-mult* 1) (*ivc1-stop* 70)
               (*lvc-dist* 60) (*lvc-speed* 40) (*lvc-mult* 1.1) (*lvc-stop* 0)
               (*sa* 12) (*alternative* 30) (*smooth-turn* 45) (*normal-turn* 90)
               (*reroute-max-route-distance* 500) (*route-recalc-passes* 3)
               (*route-recalc-max-messages* 5) (*route-recalc-max-advance* 5000000)
               (*route-recalc-idle-advance* 5000) (*route-recalc-min-advance* 500)
               (*route-recalc-timeout* 250) (*idle-route-recalc-timeout* 250)
               (*idle-route-recalc-cycle* 750) (*count-key-points-max* 8)
               (*full-fix-start-dist* 2000) (*full-fix-max-dist* 10000) (*off-route-threshold* 100)
               (*reroute-threshold* 100) (*point-threshold* 300) (*course-fix-max-speed* 4)
               (*reverse-speed-threshold* 4) (*reverse-movement-reroute-timeout* 5)
               (*invalid-fix-time-reroute-timeout* 10) (*message-reset-distance* 4)
               (*unrel-gps-data-reroute-timeout* 5) (*route-finish-route-dist* 40)
               (*straight-ahead-sign-replacement-distance* 50000)
               (*bidirectional-start-edge-threshold* 2000) (*max-norm-dist-rank* 10)
               (*current-language* "ru_RU") (*current-voice* "male")
               (*off-route-messages* nil) (*route-start-messages* nil)
               (*route-finish-messages* ((:voice (|destination_1_2| |destination_2| :point-direction))))
               (*default-map-wide-mm-tol* 60) (*default-map-narrow-mm-tol* 60)
               (*default-user-wide-mm-tol* 0) (*default-user-narrow-mm-tol* 0)
               (*current-street-max-lookahead* 500) (*long-uturn-threshold* 500)
               ;; Kept when given before the module loads; these are the defaults.
               (*key-points* nil) (*current-key-point-index* 0) (*current-manoeuvre-priority* 0)
               (*current-manoeuvre-messages* nil) (*current-manoeuvre-next-manoeuvre* nil)
               (*current-manoeuvre-next-manoeuvre-distance* 0) (*next-manoeuvre-silent* nil)
               (*current-manoeuvre-standalone* nil) (*current-manoeuvre-name* nil)
               (*current-manoeuvre-min-turnoff-distance* 0) (*point-stack* nil)
               (*current-pass-number* nil)))
    (check-equal c (list (first c) (symbol-value (first c)))))
  (check-equal '(0.0 0.4 0.9) (coerce *ui-normalizer-values* 'list))
  (check-equal '(equal 1024) (list (hash-table-test *edge-angle-cache*)
                                   (hash-table-size *edge-angle-cache*)))
  (check-equal 'equalp (hash-table-test *voice-clip-length-cache*))
  ;; The variables the engine reads or binds are special.
  (check-equal '(t t t) (mapcar #'(lambda (s) (and (boundp s) (not (constantp s)) t))
                                '(*current-speed* *current-pass-number* *key-points*))))

(deftest constants
  (check-equal '(1 2 3 4) (list +se-log-info+ +se-log-warn+ +se-log-error+ +se-log-fatal-error+))
  (check-equal '("BAN_EMPTY" "BAN_TURN_90" "BAN_TURN_172MNS" "BAN_ROUND_RIGHT_0" "BAN_ROUND_RIGHT_9"
                 "BAN_ROUND_LEFT_5" "BAN_MIDDLE_9" "BAN_EXIT_RIGHT_STEEP" "BAN_TURN_180")
               (list ban_empty ban_turn_90 ban_turn_172mns ban_round_right_0 ban_round_right_9
                     ban_round_left_5 ban_middle_9 ban_exit_right_steep ban_turn_180))
  (check-equal nil (boundp 'ban_turn_180mns))
  ;; Every banner constant holds its own name.
  (check-equal '() (loop for s being the symbols of "CL-USER"
                         when (and (eql 0 (search "BAN_" (symbol-name s))) (boundp s)
                                   (not (eq s 'ban_via))
                                   (not (equal (symbol-value s) (symbol-name s))))
                           collect s))
  (check-equal (list "BAN_ROUND_RIGHT_0" "BAN_ROUND_RIGHT_1" "BAN_ROUND_RIGHT_2" "BAN_ROUND_RIGHT_3"
                     "BAN_ROUND_RIGHT_4" "BAN_ROUND_RIGHT_5" "BAN_ROUND_RIGHT_6" "BAN_ROUND_RIGHT_7"
                     "BAN_ROUND_RIGHT_8" "BAN_ROUND_RIGHT_9")
               (loop for i below 10
                     collect (symbol-value (find-symbol (format nil "BAN_ROUND_RIGHT_~d" i) "CL-USER"))))
  (dolist (c '((|Freeways| 23) (|Freeways Poor| 22) (|Main Roads| 21) (|Main Roads Poor| 20)
               (|Other Roads| 19) (|Other Roads Poor| 18) (|Local Connecting Roads| 17)
               (|Local Connecting Roads Poor| 16) (|Local Roads HI| 15) (|Local Roads HI Poor| 14)
               (|Local Roads MI| 13) (|Local Roads MI Poor| 12) (|Local Roads LI| 11)
               (|Local Roads LI Poor| 10) (|Parallel Roads| 9) (|Parallel Roads Poor| 8)
               (|Slip Roads| 7) (|Slip Roads Poor| 6) (|Service & parking Roads| 5) (eta 4)
               (|Passageways| 3) (|Walkways| 2) (|Pedestrian Zones| 1) (|No layer| 0)
               (|internal:Graph| 0)))
    (check-equal c (list (first c) (symbol-value (first c))))
    (check-equal c (list (first c) (layer-class (make-route-edge :layer (first c))))))
  (check-equal '(27 "in5km" "in10")
               (list (length +audio-clip-distances+) (second (first +audio-clip-distances+))
                     (second (car (last +audio-clip-distances+)))))
  (check-equal '(4700 3700 2700 1800 1350 970 870 770 670 570 470 380 330 280 230 180 140 90 80 70
                 60 50 40 30 20 15 10)
               (mapcar #'first +audio-clip-distances+))
  (check-equal "in1,5km" (second (assoc 1350 +audio-clip-distances+))))

(deftest records
  (let ((kp (make-key-point)) (text (make-text-message)) (image (make-image-message-image))
        (voice (make-voice-message)) (edge (make-route-edge)))
    (check-equal '(-1 nil) (list (pass-done kp) (manoeuvre kp)))
    (check-equal '(:pending t nil) (list (message-state voice) (process-items-p voice) (items voice)))
    (check-equal '("" "0") (list (text text) (edge-tid text)))
    (check-equal (list "BAN_EMPTY" 223 0.0 "" nil)
                 (list (resource-id image) (opacity image) (image-distance image) (image-text image)
                       (blink-p image)))
    ;; The opacity is the variable's value when the image is made.
    (check-equal 99 (let ((*default-image-message-opacity* 99)) (opacity (make-image-message-image))))
    (check-equal '(0 . 0) (db-tid edge))
    (check-equal '(t t t nil) (list (message-p voice) (voice-message-p voice) (db-object-p edge)
                                    (image-message-p voice)))
    (check-equal '(nil nil nil) (list (required-before-pass (make-dependency)) (lat (make-point))
                                      (next-manoeuvre (make-manoeuvre))))
    (check-equal 7 (pass-done (copy-key-point (make-key-point :pass-done 7))))
    ;; MANOEUVRE-P is the route edge's flag; the manoeuvre record's
    ;; predicate has another name.
    (check-equal '(t nil t nil)
                 (list (manoeuvre-p (make-route-edge :manoeuvre-p t)) (manoeuvre-p (make-route-edge))
                       (manoeuvre-record-p (make-manoeuvre)) (manoeuvre-record-p edge))))
  (check-equal '(1 2 3 4) (mapcar #'(lambda (s) (get s 'message-class-rank))
                                  '(voice-message image-message text-message control-message))))
