;;;; The manoeuvre rules on key points built from tables: which rule wins
;;;; at a junction, with which priority, standalone flags and messages.

(in-package :cl-user)
(load (merge-pathnames "support/kb_routes.lisp" *load-truename*))

(defparameter *street* '(:layer |road local HI|))
(defparameter *major* '(:layer |road major|))
(defparameter *other* '(:layer |road major other|))
(defparameter *freeway* '(:layer |road freeway|))
(defparameter *slip* '(:layer |road slip|))

;;; The winner at key point 1 of a route through one junction.
(defun one-junction (junction &key (start *street*) (passes 3))
  (quietly
    (junction-route start (list junction '(:type :finish)))
    (classify passes))
  (winner 1))

(deftest turns
  ;; A 50-degree right turn, no other road, nothing within 200 m.
  ;; (The rules that held are those of the last pass that evaluated it.)
  (check-equal '(|Normal Turn Right| 210 nil nil 10)
               (progn (one-junction '(:turn 50) :passes 1) (winner-summary 1)))
  (check-equal '(|Normal Turn Right| |No-Fork Turn Right| |No-Fork Turn|)
               (remove-duplicates (matched 1) :from-end t))
  (check-equal (mapcar #'items (mapcar #'make-message +normal-turn-right-messages+))
               (mapcar #'items (messages (manoeuvre (get-key-point 1)))))
  ;; (turn others winner)
  (dolist (c '((110 () |Normal Turn Right|)
               (111 () |Steep Turn Right|)
               (-110 () |Normal Turn Left|)
               (-111 () |Steep Turn Left|)
               (30 ((-90 . (:layer |road local HI|))) |Smooth Turn Right|)
               (-30 ((90 . (:layer |road local HI|))) |Smooth Turn Left|)
               (0 ((90 . (:layer |road local HI|)) (-90 . (:layer |road local HI|)))
                |Straight Passage 1 with Right and Left options silent|)
               (0 ((60 . (:layer |road local HI|))) |Straight Passage 1 with Right option silent|)
               (0 ((-60 . (:layer |road local HI|))) |Straight Passage 1 with Left option silent|)
               (0 ((60 . (:layer |road local HI|)) (120 . (:layer |road local HI|)))
                |Straight Passage 1 with 2 Right options silent|)
               (0 ((-60 . (:layer |road local HI|)) (-120 . (:layer |road local HI|)))
                |Straight Passage 1 with 2 Left options silent|)))
    (destructuring-bind (turn others expected) c
      (check-equal c (list turn others (one-junction (list :turn turn :others others))))))
  ;; Exactly 12 degrees at a fork: neither a turn nor straight on.
  (one-junction '(:turn 12 :others ((-90 . (:layer |road local HI|)))) :passes 1)
  (check-equal '(nil nil t)
               (list (member '|Turn Right| (matched 1)) (member '|Straight Passage 1| (matched 1))
                     (and (member '|Fork| (matched 1)) t)))
  ;; Only Fork and Straight Passage 1 hold: straight on, nothing said.
  (check-equal '(|Straight Passage 1| 50 t t 0)
               (progn (one-junction '(:turn 0 :others ((90 . (:layer |road local HI|)) (-90 . (:layer |road local HI|))
                                                       (170 . (:layer |road local HI|))))
                                    :passes 1)
                      (winner-summary 1)))
  (check-equal '(|Straight Passage 1| |Fork|) (remove-duplicates (matched 1) :from-end t)))

(deftest forks-and-exits
  (let ((fork-in (list :layer '|road local HI| :out-bif t))
        (branch (list :layer '|road local HI| :in-bif t)))
    ;; Both branches of a fork with the fork flags.
    (check-equal '|Bifurcation Right|
                 (one-junction (list :turn 20 :road branch :others (list (cons -20 branch))) :start fork-in))
    (check-equal '(|Bifurcation Right| 200 nil nil 9) (winner-summary 1))
    (check-equal '|Bifurcation Left|
                 (one-junction (list :turn -20 :road branch :others (list (cons 20 branch))) :start fork-in))
    ;; A main road followed through a fork whose other branch is a slip road.
    (check-equal '(|Bifurcation Left silent| 250 t t 0)
                 (progn (one-junction (list :turn -10 :road '(:layer |road major| :in-bif t)
                                            :others (list (cons 25 '(:layer |road slip| :in-bif t))))
                                      :start '(:layer |road major| :out-bif t))
                        (winner-summary 1))))
  ;; A slip road leaving a freeway to the right.
  (check-equal '(|Exit Right Freeway| 500 nil nil 9)
               (progn (one-junction (list :turn 20 :road *slip* :others (list (cons 0 *freeway*))) :start *freeway*)
                      (winner-summary 1)))
  ;; The same 60 m after passing straight on beside an exit to the right.
  (quietly
    (junction-route *freeway* (list (list :turn 0 :road *freeway* :others (list (cons 30 *slip*)) :after 60)
                                    (list :turn 20 :road *slip* :others (list (cons 0 *freeway*)))
                                    '(:type :finish)))
    (classify))
  (check-equal '(|Straight Passage 1 with Right option silent| |2nd Exit Right|) (list (winner 1) (winner 2)))
  ;; A slip road onto a freeway.
  (check-equal '|Entrance Freeway| (one-junction (list :turn -15 :road *freeway*) :start *slip*)))

;;; A roundabout entered at key point 1: PASSAGES ring key points passed
;;; (the exit road at EXIT-SIDE degrees, the ring bending by BEND), then
;;; the exit.
(defun roundabout-route (passages &key (bend -30) (exit-side 40) (exit-turn 30) (entry-turn 30))
  (let ((ring '(:layer |road local HI| :ring t)))
    (quietly
      (junction-route *street*
                      (append (list (list :turn entry-turn :road ring :after 30))
                              (loop repeat passages
                                    collect (list :turn bend :road ring :after 30
                                                  :others (list (cons exit-side *street*))))
                              (list (list :turn exit-turn :road *street* :after 300)
                                    '(:turn 0 :after 300)
                                    '(:type :finish))))
      (classify))))

(deftest roundabouts
  (roundabout-route 0)
  (check-equal '(|Roundabout Entrance Right| |Roundabout Exit Right|) (list (winner 1) (winner 2)))
  (check-equal '(|Roundabout Entrance Right| 500 t t 0) (winner-summary 1))
  ;; A roundabout is announced once: at the first exit, which no entrance
  ;; names, by the exit; where the entrance named the exit, the exit keeps
  ;; its banner and says nothing more.
  (flet ((exit-kinds (passages)
           (roundabout-route passages)
           (let ((ms (messages (manoeuvre (get-key-point (+ 2 passages))))))
             (list passages
                   (and (find-if #'image-message-p ms) t)
                   (count-if #'(lambda (m) (and (voice-message-p m) (not (next-manoeuvre-only m)))) ms)))))
    (check-equal '((0 t 2) (1 t 0) (2 t 0)) (mapcar #'exit-kinds '(0 1 2))))
  (dolist (c '((1 2 "BAN_ROUND_RIGHT_2") (2 3 "BAN_ROUND_RIGHT_3")))
    (destructuring-bind (passages n banner) c
      (roundabout-route passages)
      (check-equal (list c '|Roundabout Entrance Right then N Exit Right| 520)
                   (list c (winner 1) (priority (manoeuvre (get-key-point 1)))))
      (check-equal (list c '|Roundabout Straight Passage Right| '|Roundabout Exit Right|)
                   (list c (winner 2) (winner (+ 2 passages))))
      (let ((ms (messages (manoeuvre (get-key-point 1)))))
        (check-equal (list c banner)
                     (list c (let ((image (find-if #'image-message-p ms)))
                               (image-resource (first (items image))))))
        (check-equal (list c t)
                     (list c (every #'(lambda (m) (or (not (voice-message-p m)) (next-manoeuvre-only m)
                                                      (and (member (list :number n) (items m) :test #'equal) t)))
                                    ms))))))
  ;; Left exits of a roundabout bending the other way.
  (roundabout-route 2 :bend 30 :exit-side -40 :exit-turn -40 :entry-turn 0)
  (check-equal '(|Roundabout Entrance Right then N Exit Left| |Roundabout Straight Passage Left|)
               (list (winner 1) (winner 2)))
  (check-equal t (and (find-if #'(lambda (m) (member '(:number 2) (items m) :test #'equal))
                               (messages (manoeuvre (get-key-point 1))))
                      t)))

(deftest u-turns-and-sequences
  ;; A U-turn where a road of one name goes back the way it came.
  (check-equal '|U-Turn Left on Single Carriageway|
               (one-junction (list :turn -180 :road '(:layer |road local HI| :name "Main")
                                   :others (list (cons 0 *street*)))
                             :start '(:layer |road local HI| :name "Main")))
  ;; Two left turns close together: a U-turn, the second finishing it.
  (dolist (c (list (list *other* 100) (list '(:layer |road local MI|) 25)))
    (destructuring-bind (road gap) c
      (let ((silent '()))
        (let ((receive #'receive-point))
          (unwind-protect
               (progn
                 (setf (fdefinition 'receive-point)
                       #'(lambda (rule) (push (cons rule *next-manoeuvre-silent*) silent) (funcall receive rule)))
                 (quietly
                   (junction-route road (list (list :turn -90 :road road :after gap :others (list (cons 0 road)))
                                              (list :turn -90 :road road :others (list (cons 0 road)))
                                              '(:type :finish)))
                   (classify)))
            (setf (fdefinition 'receive-point) receive)))
        (check-equal (list gap '|Normal U-Turn Left| t) (list gap (winner 1)
                                                              (cdr (assoc '|Normal U-Turn Left| silent))))
        (when (<= gap 30)
          (check-equal (list gap '(|Left Turn finishing Normal U-Turn| 270 nil t 0))
                       (list gap (winner-summary 2)))))))
  ;; Two right turns 50 m apart: the first announces both.
  (quietly
    (junction-route *street* (list '(:turn 90 :after 50) '(:turn 90) '(:type :finish)))
    (classify))
  (check-equal '(|Normal Turn Right then any manoeuvre| |Normal Turn Right|) (list (winner 1) (winner 2)))
  (let* ((m (manoeuvre (get-key-point 1)))
         (last-voice (car (last (remove-if-not #'voice-message-p (messages m))))))
    (check-equal '(|Normal Turn Right| 50) (list (name (next-manoeuvre m)) (next-manoeuvre-distance m)))
    (process-items last-voice)
    (check-equal '("turn_right_2" (:pause 0.1) "THEN" "turn_right_1") (static-clip-names last-voice))))

(deftest places
  ;; A smooth right turn between two parts of one street near the place of
  ;; the street's exception: passed in silence; farther away announced.
  (let ((place '(55.731613 37.810169))
        (start (list :layer '|road local HI| :name (format nil "~a 12" (subseq *street-yunosti* 0 6))))
        (road (list :layer '|road local HI| :name (subseq *street-yunosti* 0 6))))
    (dolist (c '((1000 |Straight Passage Exceptions 1|) (2500 |Smooth Turn Right|)))
      (setf *place-distances* (list (list 1 place (first c))))
      (check-equal c (list (first c) (one-junction (list :turn 30 :road road :others (list (cons -90 *street*)))
                                                   :start start)))))
  ;; Near a U-turn place: up to its radius of 40 m, not at it.
  (dolist (c '((39.9 |Straight Passage near U-turn silent|) (40 |Bifurcation Right 2|) (0 |Straight Passage near U-turn silent|)))
    (setf *place-distances* (list (list 1 '(55.682961 37.568283) (first c))))
    (check-equal c (list (first c) (one-junction (list :turn 20 :road *other* :others (list (cons -10 *other*)))
                                                 :start *other*))))
  (setf *place-distances* '()))

(deftest special-points
  ;; A via point between two through routes: the later of two equal
  ;; priorities, silent.
  (let ((through '(:layer |road major| :through t)))
    (check-equal '(|Straight Passage Exceptions 2| 1000 t t 0)
                 (progn (one-junction (list :type :via :road through) :start through) (winner-summary 1)))
    (check-equal '(|Via| 1000 nil nil 4)
                 (progn (one-junction '(:type :via)) (winner-summary 1))))
  ;; The finish, whatever else holds there.
  (dolist (junction '((:type :finish :turn 90) (:type :finish :turn 0 :road (:layer |road major| :through t))))
    (quietly (junction-route '(:layer |road major| :through t) (list junction)) (classify))
    (check-equal (list junction '|Finish| 10000 4) (list junction (winner 1) (priority (manoeuvre (get-key-point 1)))
                                                         (length (messages (manoeuvre (get-key-point 1))))))))

(deftest evaluation
  ;; Without messages: the same winners, no message lists.
  (dolist (junction '((:turn 50) (:turn 30 :others ((-90 . (:layer |road local HI|)))) (:type :via)))
    (let ((expected (one-junction junction)))
      (quietly (junction-route *street* (list junction '(:type :finish))))
      (setf *current-key-point-index* 1 *current-pass-number* 1)
      (let ((*current-manoeuvre-priority* 0) (*current-manoeuvre-messages* nil) (*disable-make-message* t))
        (quietly (paiprolog::match-point/0 #'paiprolog::ignore)))
      (check-equal (list junction expected nil) (list junction (winner 1) (messages (manoeuvre (get-key-point 1)))))))
  ;; A message list that cannot be made: the rule does not hold, the
  ;; manoeuvre chosen before stays, the error is reported.
  (let ((*fvc-speed* "fast"))
    (let ((text (with-output-to-string (*standard-output*)
                  (junction-route *street* (list '(:turn 50) '(:type :finish)))
                  (classify 1))))
      (check-equal '|No-Fork Turn Right| (winner 1))
      (check-equal t (and (search ";;; Error: " text) (search " in DEFPOINT/1 " text) t))))
  ;; An unbound variable is no key point type.
  (quietly (junction-route *street* (list '(:type :via))))
  (setf *current-key-point-index* 1)
  (check-equal '(nil t)
               (list (block proved (paiprolog::type/1 (paiprolog::?) #'(lambda () (return-from proved t))) nil)
                     (block proved (paiprolog::type/1 :via #'(lambda () (return-from proved t))) nil))))

;;; More rules, each in a route of its own: (rule start junctions
;;; (index . winner) ... [:places ((index lat lon distance) ...)]
;;; [:matched (index rule)]).
(defparameter *fork-in* '(:layer |road local HI| :out-bif t))
(defparameter *branch* '(:layer |road local HI| :in-bif t))
(defparameter *exit-beside* (list :turn 0 :road *freeway* :others (list (cons 30 *slip*)) :after 60))
(defparameter *right-road-beside* '(:turn 0 :others ((60 . (:layer |road local HI|))) :after 25))
(defparameter *left-road-beside* '(:turn 0 :others ((-60 . (:layer |road local HI|))) :after 25))

(defparameter *rule-rows*
  `((|Exit Right| ,*other* ((:turn 20 :road ,*slip* :others ((0 . ,*other*))))
     ((1 . |Exit Right|)))
    (|Exit Left| ,*major* ((:turn -20 :road ,*slip* :others ((0 . ,*major*))))
     ((1 . |Exit Left|)))
    (|Exit Right then any manoeuvre| ,*other* ((:turn 20 :road ,*slip* :others ((0 . ,*other*)) :after 100)
                                               (:turn 90))
     ((1 . |Exit Right then any manoeuvre|)))
    (|3rd Exit Right| ,*freeway* (,*exit-beside* ,*exit-beside*
                                  (:turn 20 :road ,*slip* :others ((0 . ,*freeway*))))
     ((1 . |Straight Passage 1 with Right option silent|) (3 . |3rd Exit Right|)))
    (|Bifurcation Centre 4| ,*fork-in* ((:turn 0 :road ,*branch* :others ((-30 . ,*street*) (30 . ,*street*))))
     ((1 . |Bifurcation Centre 4|)))
    (|Smooth Turn Right then any manoeuvre| ,*street* ((:turn 30 :others ((-90 . ,*street*)) :after 60) (:turn 90))
     ((1 . |Smooth Turn Right then any manoeuvre|)))
    (|Smooth Turn Left then any manoeuvre| ,*street* ((:turn -30 :others ((90 . ,*street*)) :after 60) (:turn 90))
     ((1 . |Smooth Turn Left then any manoeuvre|)))
    (|Bifurcation Right then any manoeuvre| ,*fork-in* ((:turn 20 :road ,*branch* :others ((-20 . ,*branch*)) :after 100)
                                                        (:turn 90))
     ((1 . |Bifurcation Right then any manoeuvre|)))
    (|Bifurcation Left then any manoeuvre| ,*fork-in* ((:turn -20 :road ,*branch* :others ((20 . ,*branch*)) :after 100)
                                                       (:turn 90))
     ((1 . |Bifurcation Left then any manoeuvre|)))
    (|Bifurcation Left 2| ,*other* ((:turn -20 :road ,*other* :others ((10 . ,*other*))))
     ((1 . |Bifurcation Left 2|)))
    (|Straight Passage 2 with Left option silent| ,*other*
     ((:turn 20 :road ,*other* :others ((-10 . (:layer |road major other| :manoeuvre t)))))
     ((1 . |Straight Passage 2 with Left option silent|)))
    (|No Turn before and after Roundabout Entrance| ,*street*
     ((:turn 90 :after 20) (:turn 30 :road (:layer |road local HI| :ring t) :after 30) (:turn 30) (:turn 0))
     ((1 . |No Turn before and after Roundabout Entrance|) (2 . |Roundabout Entrance Right|)))
    (|2nd Normal Turn Right| ,*street* (,*right-road-beside* (:turn 90))
     ((2 . |2nd Normal Turn Right|)))
    (|3rd Normal Turn Right| ,*street* (,*right-road-beside* ,*right-road-beside* (:turn 90))
     ((3 . |3rd Normal Turn Right|)))
    (|2nd Normal Turn Left| ,*street* (,*left-road-beside* (:turn -90))
     ((2 . |2nd Normal Turn Left|)))
    (|3rd Normal Turn Left| ,*street* (,*left-road-beside* ,*left-road-beside* (:turn -90))
     ((3 . |3rd Normal Turn Left|)))
    (|Bifurcation Left before 2nd or 3rd Turn| ,*fork-in*
     ((:turn -20 :road ,*branch* :others ((20 . ,*branch*)) :after 100) ,*right-road-beside* (:turn 90))
     ((1 . |Bifurcation Left before 2nd or 3rd Turn|) (3 . |2nd Normal Turn Right|)))
    (|Normal Turn Left then any manoeuvre| ,*street* ((:turn -90 :after 50) (:turn 90))
     ((1 . |Normal Turn Left then any manoeuvre|)))
    (|Steep Turn Right then any manoeuvre| ,*street* ((:turn 130 :after 50) (:turn 90))
     ((1 . |Steep Turn Right then any manoeuvre|)))
    (|Steep Turn Left then any manoeuvre| ,*street* ((:turn -130 :after 50) (:turn 90))
     ((1 . |Steep Turn Left then any manoeuvre|)))
    ;; Between two through routes the straight passage of rule 60 holds,
    ;; and the one of rule 66 wins.
    (|Straight Passage 3| (:layer |road major| :through t)
     ((:turn 30 :road (:layer |road major| :through t) :others ((-90 . ,*street*))))
     ((1 . |Straight Passage Exceptions 2|)) :matched (1 |Straight Passage 3|))
    (|Smooth Turn Left - Exceptions| ,*street* ((:turn -20))
     ((1 . |Smooth Turn Left - Exceptions|)) :places ((1 (55.75526 37.599812) 5)))
    (|Straight Passage on Exit| ,*other* ((:turn -20 :road ,*other* :others ((10 . ,*other*))))
     ((1 . |Straight Passage on Exit|)) :places ((1 (55.800549 37.741489) 49)))
    (|Straight Passage on Bifurcation| ,*other* ((:turn 20 :road ,*other* :others ((-10 . ,*other*))))
     ((1 . |Straight Passage on Bifurcation|)) :places ((1 (55.798161 37.536888) 10)))
    (|Bifurcation Left 3| ,*street* ((:turn 0 :others ((60 . ,*street*)) :after 25))
     ((1 . |Bifurcation Left 3|)) :places ((1 (55.768036 37.593861) 3)))
    ;; Never at its three places.
    (|Bifurcation Left| ,*fork-in* ((:turn -20 :road ,*branch* :others ((20 . ,*branch*))))
     ((1 . |Bifurcation|)) :places ((1 (55.881569 37.444881) 99)))))

(deftest rule-rows
  (dolist (row *rule-rows*)
    (destructuring-bind (rule start junctions expected &key places matched) row
      (setf *place-distances* places)
      (quietly
        (junction-route start (append junctions '((:type :finish))))
        (classify (if matched 1 3)))
      (check-equal (list rule expected)
                   (list rule (mapcar #'(lambda (e) (cons (car e) (winner (car e)))) expected)))
      (when matched
        (check-equal (list rule t) (list rule (and (member (second matched) (matched (first matched))) t))))))
  (setf *place-distances* '()))
