;;;; The manoeuvre rules: the clauses of defpoint/1 in the order they are
;;;; tried, the entry predicate match-point/0 and the rule base's
;;;; vocabulary of predicates. The build loads this file into an image
;;;; holding the Prolog engine, the message engine (whose clause wrapper is
;;;; in force) and the vocabulary, and compiles the predicates ahead of
;;;; time into prolog-kb.lisp.
;;;;
;;;; Low-priority rules that only classify the junction come first; the
;;;; announcing rules build on them through point/1, which sees the rules
;;;; that held before at this key point. A rule that holds is handed to
;;;; receive-point, which keeps the manoeuvre of the highest priority (the
;;;; later of two equal ones).

(in-package "CL-USER")

;;; (defrule name needs priority &key goals test standalone messages silent)
;;; needs: rules of which one must have held (each one that did runs the
;;; rest once); goals: further Prolog goals; test: a Lisp condition;
;;; standalone: T or :next; messages: a message list constant, NIL for
;;; none, :keep to leave the messages as they are.
(defmacro defrule (name needs priority &key goals test standalone (messages :keep) silent)
  `(<- (defpoint ,name)
       ,@(cond ((null needs) '())
               ((null (rest needs)) `((point ,(first needs))))
               (t `((or ,@(mapcar #'(lambda (rule) `(point ,rule)) needs)))))
       ,@goals
       ,@(when test `((% ,test)))
       (priority ,priority)
       ,@(cond ((eq standalone t) '((standalone)))
               (standalone `((standalone ,standalone))))
       ,@(cond ((eq messages :keep) '())
               ((null messages) '((messages)))
               ((consp messages) messages)
               (silent `((is ?messages ,messages) (messages ?messages :next-manoeuvre-silent)))
               (t `((is ?messages ,messages) (messages ?messages))))))

;;; ---------------------------------------------------------------------
;;; The entry predicate and the vocabulary.

(<- (match-point) (defpoint ?name) (% (receive-point ?name)))

(<- (point ?name) (% (member ?name (matched-rules (current-key-point)))))
;; An unbound variable is never the key point's type.
(<- (type ?kind) (% (let ((kind ?kind))
                      (and (not (paiprolog::var-p kind))
                           (eq kind (key-point-type (current-key-point)))))))
(<- (place ?lat ?lon ?radius) (% (place ?lat ?lon ?radius)))
(<- (map-id ?x) (% (map-id ?x)))
(<- (standalone) (% (progn (setf *current-manoeuvre-standalone* t) t)))
(<- (standalone :next) (% (progn (setf *current-manoeuvre-standalone* :next) t)))
(<- (standalone :current) (% (progn (setf *current-manoeuvre-standalone* :current) t)))
(<- (priority ?p) (% (setf *current-manoeuvre-priority* ?p)))
(<- (messages) (% (progn (setf *current-manoeuvre-messages* nil) t)))
(<- (messages ?specs) (% (progn (setf *current-manoeuvre-messages*
                                       (mapcar #'make-message (paiprolog::deref-exp ?specs)))
                                 t)))
(<- (messages ?specs :next-manoeuvre-silent)
    (% (progn (setf *next-manoeuvre-silent* t)
              (setf *current-manoeuvre-messages* (mapcar #'make-message (paiprolog::deref-exp ?specs))))))
(<- (find-outgoing-edge ?layers ?edge) (is ?edge (find-outgoing-edge (current-key-point) '?layers)))
(<- (asome ?f ?v) (% (asome ?f ?v)))
(<- (aevery ?f ?v) (% (aevery ?f ?v)))
(<- (anotany ?f ?v) (% (anotany ?f ?v)))

;;; ---------------------------------------------------------------------
;;; The rules, in the order they are tried.

;; 1-4: the kind of junction.
(defrule |No-Fork Turn| () 20 :test (no-fork-turn-p) :standalone t)
;; (Its exception for a multiple carriageway going on as a single one
;; compares form-of-way codes that never hold together.)
(defrule |No-Fork Turn Right| (|No-Fork Turn|) 25 :test (> (ro) 0) :standalone t)
(defrule |No-Fork Turn Left| (|No-Fork Turn|) 25 :test (< (ro) 0) :standalone t)
(defrule |Fork| () 30 :test (> (others-out-count) 0) :standalone t)
;; 5-9: bifurcations and turns.
(defrule |Bifurcation| (|Fork|) 100 :test (bifurcation-p) :standalone t :messages nil)
(defrule |Turn Right| (|Fork|) 100 :test (turn-right-p) :standalone t)
(defrule |Turn Left| (|Fork|) 100 :test (turn-left-p) :standalone t)
(defrule |Smooth Turn Right| (|Turn Right| |No-Fork Turn Right|) 150
  :test (smooth-turn-right-p) :messages +smooth-turn-right-messages+)
(defrule |Smooth Turn Left| (|Turn Left| |No-Fork Turn Left|) 150
  :test (smooth-turn-left-p) :messages +smooth-turn-left-messages+)
;; 10
(defrule |Smooth Turn Left - Exceptions| () 500
  :test (and (at-any-place-p +places-smooth-turn-left-exceptions+) (= (lc (kp-in)) (lc (kp-out))))
  :messages +smooth-turn-left-exceptions-messages+)
;; 11-15: the branches of a fork.
(defrule |Bifurcation Right| (|Bifurcation|) 200
  :test (bifurcation-right-p) :messages +bifurcation-right-messages+)
(defrule |Bifurcation Left| (|Bifurcation|) 200
  :goals ((fail-if (place 55.591782 37.72953 150))
          (fail-if (place 55.881569 37.444881 100))
          (fail-if (place 55.616341 37.779331 50)))
  :test (bifurcation-left-p) :messages +bifurcation-left-messages+)
(defrule |Bifurcation Left silent| (|Bifurcation Left|) 250
  :test (bifurcation-left-silent-p) :standalone t :messages nil)
(defrule |Bifurcation Right 2| (|Fork| |Straight Passage 1|) 180
  :goals ((fail-if (point |Bifurcation|)))
  :test (second-bifurcation-p #'right-branch-p) :messages +bifurcation-right-messages+)
(defrule |Bifurcation Left 2| (|Fork| |Straight Passage 1|) 180
  :goals ((fail-if (point |Bifurcation|)))
  :test (second-bifurcation-p #'left-branch-p) :messages +bifurcation-left-messages+)
;; 16-19: how sharp the turn is.
(defrule |Normal Turn Right| (|Turn Right| |No-Fork Turn Right| |Smooth Turn Right| |Bifurcation Right 2|) 210
  :test (normal-turn-p) :messages +normal-turn-right-messages+)
(defrule |Normal Turn Left| (|Turn Left| |No-Fork Turn Left|) 210
  :test (normal-turn-p) :messages +normal-turn-left-messages+)
(defrule |Steep Turn Right| (|Turn Right| |No-Fork Turn Right|) 210
  :test (steep-turn-p) :messages +steep-turn-right-messages+)
(defrule |Steep Turn Left| (|Turn Left| |No-Fork Turn Left|) 210
  :test (steep-turn-p) :messages +steep-turn-left-messages+)
;; 20-23: announced together with the manoeuvre that follows closely.
(defrule |Smooth Turn Right then any manoeuvre| (|Smooth Turn Right| |Smooth Turn Right - Exceptions|) 200
  :test (lookaround 70 :any-manoeuvre) :messages +smooth-turn-right-then-messages+)
(defrule |Smooth Turn Left then any manoeuvre| (|Smooth Turn Left| |Smooth Turn Left - Exceptions|) 200
  :test (lookaround 70 :any-manoeuvre) :messages +smooth-turn-left-then-messages+)
(defrule |Bifurcation Right then any manoeuvre| (|Bifurcation Right| |Bifurcation Right 2|) 220
  :test (lookaround 150 :any-manoeuvre) :messages +bifurcation-right-then-messages+)
(defrule |Bifurcation Left then any manoeuvre| (|Bifurcation Left| |Bifurcation Left 2|) 220
  :test (lookaround 150 :any-manoeuvre) :messages +bifurcation-left-then-messages+)
;; 24
(defrule |Bifurcation Centre 4| (|Bifurcation|) 220
  :test (bifurcation-centre-p) :messages +bifurcation-centre-4-messages+)
;; 25-31: exits and entrances.
(defrule |Exit Right Freeway| (|Bifurcation Right| |Bifurcation Right 2| |Turn Right| |Fork|) 500
  :test (exit-right-freeway-p) :messages +exit-right-freeway-messages+)
(defrule |Exit Right| (|Bifurcation Right| |Bifurcation Right 2| |Turn Right| |Fork|) 500
  :test (exit-right-p) :messages +exit-right-messages+)
(defrule |2nd Exit Right| (|Exit Right| |Exit Right Freeway| |Bifurcation Right 2|) 510
  :test (second-exit-right-p) :messages +2nd-exit-right-messages+)
(defrule |3rd Exit Right| (|Exit Right| |2nd Exit Right| |Exit Right Freeway|) 510
  :test (third-exit-right-p) :messages +3rd-exit-right-messages+)
(defrule |Exit Right then any manoeuvre| (|Exit Right| |Exit Right Freeway|) 520
  :test (lookaround 150 :any-manoeuvre) :messages +exit-right-then-messages+)
(defrule |Exit Left| (|Bifurcation Left| |Bifurcation Left 2| |Turn Left| |Fork|) 500
  :test (exit-left-p) :messages +exit-left-messages+)
(defrule |Entrance Freeway| () 220 :test (entrance-freeway-p) :messages +entrance-freeway-messages+)
;; 32-38: roundabouts.
(defrule |Roundabout Entrance Right| () 500 :test (roundabout-entrance-p) :standalone t :messages nil)
(defrule |Roundabout Straight Passage Right| (|Fork|) 500
  :test (roundabout-straight-passage-right-p) :standalone t :messages nil)
(defrule |Roundabout Straight Passage Left| (|Fork|) 500
  :test (roundabout-straight-passage-left-p) :standalone t :messages nil)
(defrule |Roundabout Exit Right| () 500 :test (roundabout-exit-p)
  :messages ((is ?messages (roundabout-exit-right-messages-here))
             (messages ?messages)))
;; The exit counts are known once the key points ahead have had a pass:
;; before that (no exit counted) and for the first exit the rule does not
;; hold.
(defrule |Roundabout Entrance Right then N Exit Right| (|Roundabout Entrance Right|) 520
  :goals ((is ?n (roundabout-exits-right))
          (fail-if (< ?n 2))
          (is ?image (roundabout-right-image ?n)))
  :messages ((is ?messages (roundabout-exit-right-messages '?image ?n))
             (messages ?messages)))
(defrule |Roundabout Entrance Right then N Exit Left| (|Roundabout Entrance Right|) 520
  :goals ((is ?n (roundabout-exits-left))
          (fail-if (< ?n 2)))
  :messages ((is ?messages (roundabout-exit-left-messages ?n))
             (messages ?messages)))
(defrule |No Turn before and after Roundabout Entrance| (|No-Fork Turn Right| |Turn Right| |Normal Turn Right|) 500
  :test (no-turn-at-roundabout-p) :standalone t :messages nil)
;; 39-41: U-turns.
(defrule |Normal U-Turn Left| (|Turn Left| |No-Fork Turn Left| |Bifurcation Left| |Bifurcation Left 2|
                               |Bifurcation Left then any manoeuvre|) 500
  :test (normal-u-turn-left-p) :messages +normal-u-turn-left-messages+ :silent t)
(defrule |U-Turn Left on Single Carriageway| (|Turn Left| |Steep Turn Left|) 500
  :test (u-turn-on-single-carriageway-p) :messages +u-turn-left-on-single-carriageway-messages+)
(defrule |Left Turn finishing Normal U-Turn| (|Turn Left| |Normal Turn Left| |Steep Turn Left| |Smooth Turn Left|) 270
  :test (lookaround -30 '(|Normal U-Turn Left|)) :standalone :next :messages nil)
;; 42-50: turns one after another.
(defrule |2nd Normal Turn Right| (|Normal Turn Right| |Normal Turn Right - Exceptions| |Bifurcation Right 2|) 250
  :test (second-normal-turn-right-p) :messages +2nd-normal-turn-right-messages+)
(defrule |3rd Normal Turn Right| (|Normal Turn Right| |Normal Turn Right - Exceptions|) 250
  :test (third-normal-turn-right-p) :messages +3rd-normal-turn-right-messages+)
(defrule |Bifurcation Left before 2nd or 3rd Turn| (|Bifurcation Left| |Bifurcation Left 2|) 500
  :test (lookaround 200 '(|2nd Normal Turn Right| |3rd Normal Turn Right|)) :messages nil)
(defrule |2nd Normal Turn Left| (|Normal Turn Left| |Normal Turn Left - Exceptions| |Bifurcation Left 2|) 250
  :test (second-normal-turn-left-p) :messages +2nd-normal-turn-left-messages+)
(defrule |3rd Normal Turn Left| (|Normal Turn Left| |Normal Turn Left - Exceptions|) 250
  :test (third-normal-turn-left-p) :messages +3rd-normal-turn-left-messages+)
(defrule |Normal Turn Right then any manoeuvre| (|Normal Turn Right| |Normal Turn Right - Exceptions|) 260
  :test (lookaround 70 :any-manoeuvre) :messages +normal-turn-right-then-messages+)
(defrule |Normal Turn Left then any manoeuvre| (|Normal Turn Left| |Normal Turn Left - Exceptions|) 260
  :test (lookaround 70 :any-manoeuvre) :messages +normal-turn-left-then-messages+)
(defrule |Steep Turn Right then any manoeuvre| (|Steep Turn Right|) 240
  :test (lookaround 70 :any-manoeuvre) :messages +steep-turn-right-then-messages+)
(defrule |Steep Turn Left then any manoeuvre| (|Steep Turn Left|) 240
  :test (lookaround 70 :any-manoeuvre) :messages +steep-turn-left-then-messages+)
;; 51-52: the route's via points and its end.
(defrule |Via| () 1000 :goals ((type :via)) :messages +via-messages+)
(defrule |Finish| () 10000 :goals ((type :finish)) :messages +finish-messages+)
;; 53-60: straight on.
(defrule |Straight Passage 1| (|Fork|) 50 :test (straight-ahead-p) :standalone t)
(defrule |Straight Passage 1 with Right option silent| (|Straight Passage 1|) 60
  :test (and (= (others-out-count) 1) (every-other (e) (> (ea e) (ro)))) :standalone t :messages nil)
(defrule |Straight Passage 1 with 2 Right options silent| (|Straight Passage 1|) 60
  :test (and (= (others-out-count) 2) (every-other (e) (> (ea e) (ro)))) :standalone t :messages nil)
(defrule |Straight Passage 1 with Left option silent| (|Straight Passage 1|) 60
  :test (and (= (others-out-count) 1) (every-other (e) (< (ea e) (ro)))) :standalone t :messages nil)
(defrule |Straight Passage 1 with 2 Left options silent| (|Straight Passage 1|) 60
  :test (and (= (others-out-count) 2) (every-other (e) (< (ea e) (ro)))) :standalone t :messages nil)
(defrule |Straight Passage 1 with Right and Left options silent| (|Straight Passage 1|) 60
  :test (and (= (others-out-count) 2) (some-other (e) (> (ea e) (ro))) (some-other (e) (< (ea e) (ro))))
  :standalone t :messages nil)
(defrule |Straight Passage 2 with Left option silent| (|Bifurcation Right 2|) 250
  :test (straight-passage-2-left-option-p) :standalone t :messages nil)
(defrule |Straight Passage 3| (|Bifurcation Right 2| |Bifurcation Left 2| |Smooth Turn Right| |Smooth Turn Left|
                               |Normal Turn Right| |Normal Turn Left|) 250
  :test (through-routes-p) :standalone t :messages nil)
;; 61-65: places of one city's network.
(defrule |Straight Passage near U-turn silent| (|Bifurcation Right 2|) 220
  :test (at-any-place-p +places-straight-passage-near-u-turn+) :standalone t :messages nil)
(defrule |Straight Passage on Exit| (|Bifurcation Left 2|) 220
  :test (at-any-place-p +places-straight-passage-on-exit+) :standalone t :messages nil)
(defrule |Straight Passage on Bifurcation| (|Bifurcation Right 2| |Bifurcation Left 2|) 220
  :test (at-any-place-p +places-straight-passage-on-bifurcation+) :standalone t :messages nil)
(defrule |Bifurcation Left 3| (|Straight Passage 1 with Right option silent|) 300
  :test (at-any-place-p +places-bifurcation-left-3+) :messages +bifurcation-left-3-messages+)
(defrule |Straight Passage Exceptions 1| (|Smooth Turn Right|) 300
  :test (straight-passage-exception-1-p) :standalone t :messages nil)
;; 66: between two through routes nothing is announced.
(defrule |Straight Passage Exceptions 2| () 1000 :test (through-routes-p) :standalone t :messages nil)
