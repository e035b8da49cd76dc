;;;; The manoeuvre rule base's vocabulary: the layer lists and rule-name
;;;; lists the rules compare against, the places of the location-specific
;;;; rules, and the tests of the rules' conditions on the current key point
;;;; (rules.lisp holds the rules themselves, messages.lisp their message
;;;; lists).
;;;;
;;;; Angles are signed whole degrees, positive to the right.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "CL-USER")

;;; ---------------------------------------------------------------------
;;; Layer lists, compared by identity with a road's layer symbol. The
;;; spellings are the rule base's own ("road slip poor" in L2 beside
;;; "road slip (poor)" in L7).

(define-stable-constant +l1+ '(|road freeway| |road major| |road major other| |road local connecting| |road local HI|))
(define-stable-constant +l2+ '(|road slip| |road slip poor|))
(define-stable-constant +l3+ '(|road local LI| |road IPM| |road slip| |road parallel| |road service & parking|
                               |road pedestrian| |road walkway| |road country| |road unstructured|))
(define-stable-constant +l4+ '(|road IPM| |road service & parking| |road pedestrian| |road walkway| |road country|
                               |road unstructured|))
(define-stable-constant +l5+ '(|road local MI| |road local LI| |road slip| |road parallel|))
(define-stable-constant +l6+ '(|road freeway| |road freeway (poor)| |road major| |road major (poor)|))
(define-stable-constant +l7+ '(|road slip| |road slip (poor)|))
(define-stable-constant +l8+ '(|road major other| |road major other (poor)| |road local connecting|
                               |road local connecting (poor)|))
(define-stable-constant +l9+ '(|road freeway| |road freeway (poor)| |road major| |road major (poor)| |road major other|
                               |road major other (poor)| |road local connecting| |road local connecting (poor)|))
(define-stable-constant +l10+ '(|road slip| |road slip (poor)| |road local MI| |road local MI (poor)| |road local LI|
                                |road local LI (poor)| |road parallel| |road parallel (poor)| |road service & parking|
                                |road unstructured| |road passageway| |road walkway| |road pedestrian| |road country|))
(define-stable-constant +l11+ '(|road freeway| |road freeway (poor)|))
(define-stable-constant +l12+ '(|road IPM| |road service & parking| |road local LI| |road local MI|))
(define-stable-constant +l13+ '(|road IPM| |road service & parking|))

;;; Rule-name lists of the look-around searches. Some name rules that no
;;; clause defines: those never match.
(define-stable-constant +n1+ '(|Straight Passage 1 with Right option silent|
                               |Straight Passage 1 with Right and Left options silent|
                               |Straight Passage 2 with Right option|
                               |Straight Passage 2 with Right and Left options|
                               |Bifurcation Left silent|))
(define-stable-constant +n2+ '(|Straight Passage 1 with Right option silent|
                               |Straight Passage 1 with Right and Left options silent|
                               |Straight Passage 2 with Right option|
                               |Straight Passage 2 with Right and Left options|))
(define-stable-constant +n3+ '(|Straight Passage 1 with Left option silent|
                               |Straight Passage 1 with Right and Left options silent|
                               |Straight Passage 2 with Left option|
                               |Straight Passage 2 with Right and Left options|))
(define-stable-constant +n4+ '(|Straight Passage 1 with Left option silent|
                               |Straight Passage 1 with Right and Left options silent|))

;;; ---------------------------------------------------------------------
;;; The current key point.

(defun kp-in () (route-in (current-key-point)))
(defun kp-out () (route-out (current-key-point)))

;;; The other edges leaving the junction, as a vector (empty without any).
(defun others ()
  (let ((others (others-out (current-key-point))))
    (cond ((null others) #())
          ((listp others) (coerce others 'vector))
          (t others))))

(defun ro () (route-out-angle))
(defun ea (edge) (edge-angle edge))
(defun ab (e1 e2) (angle-between e1 e2))
(defun lc (edge) (layer-class edge))

;;; A roundabout or another traffic figure drives like one.
(defun ring-p (edge)
  (and edge (or (roundabout-p edge) (special-traffic-figure-p edge))))

(defun layer-in-p (edge layers)
  (and edge (member (layer edge) layers :test #'eq) t))

(defun fow-in-p (edge codes)
  (and edge (member (fow edge) codes) t))

(defmacro some-other ((edge) &body body)
  `(asome #'(lambda (,edge) ,@body) (others)))
(defmacro every-other ((edge) &body body)
  `(aevery #'(lambda (,edge) ,@body) (others)))
(defmacro no-other ((edge) &body body)
  `(anotany #'(lambda (,edge) ,@body) (others)))

;;; A look-around search with a test of the key point found.
(defmacro look-for ((distance key-point) &body body)
  `(lookaround ,distance #'(lambda (,key-point) ,@body)))

(defun when-then (condition requirement)
  "A condition that applies only when CONDITION holds."
  (or (not condition) requirement))

;;; ---------------------------------------------------------------------
;;; Places. A place is (latitude longitude radius): single floats and
;;; metres; a key point is at it when closer than the radius.

(defun at-place-p (place)
  (place (first place) (second place) (third place)))

(defun at-any-place-p (places)
  (some #'at-place-p places))

;;; ---------------------------------------------------------------------
;;; Conditions of the rules, each tested in the order written; the first
;;; that fails ends the test, which matters because look-around searches
;;; register dependencies on the key points they visit.

(defun no-fork-turn-p ()
  (let ((in (kp-in)) (out (kp-out)))
    (and (= (others-out-count) 0)
         (not (and (fow-in-p in '(4 17)) (fow-in-p out '(4 17))))
         (or (>= (abs (ro)) 45)
             (and (or (look-for (30 k) (> (abs (ab in (route-out k))) 60))
                      (look-for (-30 k) (> (abs (ab (route-in k) out)) 60)))
                  (>= (abs (ro)) 30))))))

(defun bifurcation-p ()
  (let ((in (kp-in)) (out (kp-out)))
    (and (out-bifurcation-p in)
         (in-bifurcation-p out)
         (not (and (through-route-p in) (through-route-p out)))
         (>= (others-out-count) 1))))

(defun turn-right-p ()
  (let ((in (kp-in)) (out (kp-out)) (ro (ro)))
    (and (> ro *sa*)
         (not (out-bifurcation-p in))
         (not (in-bifurcation-p out))
         (when-then (and (not (some-other (e) (< (ea e) ro))) (<= ro 60))
                    (look-for (10 k) (> (ab (route-out k) in) 60))))))

(defun turn-left-p ()
  (let ((in (kp-in)) (out (kp-out)) (ro (ro)))
    (and (< ro (- *sa*))
         (not (out-bifurcation-p in))
         (not (in-bifurcation-p out))
         (when-then (and (some-other (e) (<= (ea e) ro)) (>= ro -60))
                    (look-for (10 k) (< (ab (route-out k) in) -60)))
         (not (and (> ro -30) (= (others-out-count) 1) (every-other (e) (> (ea e) 60)))))))

(defun smooth-turn-right-p ()
  (let ((in (kp-in)) (out (kp-out)))
    (when-then (>= (abs (ro)) *smooth-turn*)
               (or (look-for (20 k) (<= (abs (ab in (route-out k))) *smooth-turn*))
                   (look-for (80 k) (<= *sa* (abs (ab in (route-out k))) *smooth-turn*))
                   (look-for (-80 k) (<= *sa* (abs (ab (route-in k) out)) *smooth-turn*))))))

(defun smooth-turn-left-p ()
  (let ((in (kp-in)) (out (kp-out)) (ro (ro)))
    (and (when-then (>= (abs ro) *smooth-turn*)
                    (or (look-for (20 k) (<= (abs (ab in (route-out k))) *smooth-turn*))
                        (look-for (80 k) (<= *sa* (ab in (route-out k)) *smooth-turn*))
                        (look-for (-80 k) (<= *sa* (ab (route-in k) out) *smooth-turn*))))
         (no-other (e) (or (> ro (ea e) -100) (= (lc e) 7))))))

(defun bifurcation-right-p ()
  (let ((ro (ro)))
    (when-then (some-other (e) (>= (ea e) ro))
               (and (some-other (e) (and (< (ea e) ro) (in-bifurcation-p e)))
                    (some-other (e) (not (in-bifurcation-p e)))))))

(defun bifurcation-left-p ()
  (let ((ro (ro)))
    (when-then (some-other (e) (<= (ea e) ro))
               (and (some-other (e) (and (> (ea e) ro) (in-bifurcation-p e)))
                    (some-other (e) (not (in-bifurcation-p e)))))))

(defun bifurcation-left-silent-p ()
  (and (layer-in-p (kp-in) +l1+)
       (layer-in-p (kp-out) +l1+)
       (every-other (e) (layer-in-p e +l2+))))

;;; The branch tests of the second bifurcation rules, on one other edge.
(defun right-branch-p (e)
  (let* ((in (kp-in)) (out (kp-out)) (ro (ro)) (ea (ea e))
         (layer-test (or (and (not (layer-in-p e +l3+)) (or (layer-in-p in +l1+) (layer-in-p out +l1+)))
                         (and (not (layer-in-p e +l4+)) (or (layer-in-p in +l5+) (layer-in-p out +l5+))))))
    (and (< ea ro)
         (let ((a (or (> (abs ro) *sa*) (< (- ea ro) -20) (>= (- (lc out) (lc e)) 2)))
               (b (or (> (abs ro) *sa*) (< (- ea ro) -35) (>= (- (lc out) (lc e)) 0))))
           (cond ((not (and a b)) layer-test)
                 ((and (< 0 ro 45) (> (abs ro) *sa*) (>= ea -45)) layer-test)
                 ((and (< -30 ro (- *sa*)) (>= (- ea ro) -45)) layer-test)
                 (t nil))))))

(defun left-branch-p (e)
  (let* ((in (kp-in)) (out (kp-out)) (ro (ro)) (ea (ea e))
         (layer-test (or (and (not (layer-in-p e +l3+)) (layer-in-p in +l1+) (layer-in-p out +l1+))
                         (and (not (layer-in-p e +l4+)) (or (layer-in-p in +l5+) (layer-in-p out +l5+))))))
    (and (> ea ro)
         (let ((a (or (> (abs ro) *sa*) (> (- ea ro) 20) (>= (- (lc out) (lc e)) 2)))
               (b (or (> (abs ro) *sa*) (> (- ea ro) 35) (>= (- (lc out) (lc e)) 0))))
           (cond ((not (and a b)) layer-test)
                 ((and (< -45 ro 0) (> (abs ro) *sa*) (<= ea 45)) layer-test)
                 ((and (< *sa* ro 30) (<= (- ea ro) 45)) layer-test)
                 (t nil))))))

(defun second-bifurcation-p (branch-test)
  (and (some-other (e) (funcall branch-test e))
       (or (= (others-out-count) 1)
           (some-other (e) (> (abs (ea e)) 75)))))

(defun normal-turn-p ()
  (let ((in (kp-in)))
    (or (<= 40 (abs (ro)) 110)
        (look-for (40 k) (>= (abs (ab in (route-out k))) 40)))))

(defun steep-turn-p ()
  (> (abs (ro)) 110))

(defun bifurcation-centre-p ()
  (let ((ro (ro)) (others (others)))
    (and (= (others-out-count) 2)
         (< (abs ro) 45)
         (let ((e0 (ea (svref others 0))) (e1 (ea (svref others 1))))
           (or (> e0 ro e1) (< e0 ro e1)))
         (no-other (e) (and (<= (abs (ea e)) (abs ro)) (> (- (lc e) (lc (kp-out))) 2))))))

(defun exit-right-freeway-p ()
  (let ((ro (ro)))
    (and (every-other (e) (< (ea e) ro))
         (layer-in-p (kp-in) +l6+)
         (layer-in-p (kp-out) +l7+))))

(defun exit-right-p ()
  (let ((ro (ro)))
    (and (not (manoeuvre-p (kp-in)))
         (every-other (e) (< (ea e) ro))
         (> ro 0)
         (layer-in-p (kp-in) +l8+)
         (layer-in-p (kp-out) +l7+))))

(defun exit-left-p ()
  (let ((ro (ro)))
    (and (not (manoeuvre-p (kp-out)))
         (every-other (e) (> (ea e) ro))
         (layer-in-p (kp-in) +l9+)
         (layer-in-p (kp-out) +l7+))))

(defun second-exit-right-p ()
  (lookaround -70 +n1+))

(defun third-exit-right-p ()
  (or (lookaround -150 +n2+ :count 2)
      (lookaround -150 '(|Straight Passage 1 with 2 Right options silent|))))

(defun entrance-freeway-p ()
  (and (layer-in-p (kp-in) +l10+)
       (layer-in-p (kp-out) +l11+)))

(defun roundabout-entrance-p ()
  (and (>= (ro) -10)
       (not (ring-p (kp-in)))
       (ring-p (kp-out))))

(defun roundabout-straight-passage-right-p ()
  (let ((ro (ro)))
    (and (ring-p (kp-in))
         (ring-p (kp-out))
         (every-other (e) (> (ea e) ro)))))

(defun roundabout-straight-passage-left-p ()
  (let ((ro (ro)))
    (and (ring-p (kp-in))
         (ring-p (kp-out))
         (every-other (e) (< (ea e) ro))
         (> ro 10))))

(defun roundabout-exit-p ()
  (and (ring-p (kp-in))
       (not (ring-p (kp-out)))
       (>= (ro) -30)))

(defun manoeuvre-named-p (k names)
  (let ((m (manoeuvre k)))
    (and m (member (name m) names :test #'eq) t)))

;;; The exits of a roundabout entered here: the key points ahead whose
;;; manoeuvre passes an exit or takes one, up to the first key point off
;;; the ring or at the next roundabout entrance (counted when it is one).
(defun roundabout-exit-count (passages)
  (count-key-points :forward
                    :test #'(lambda (k) (manoeuvre-named-p k passages))
                    :stop #'(lambda (k)
                              (or (not (or (ring-p (route-in k)) (ring-p (route-out k))))
                                  (manoeuvre-named-p k '(|Roundabout Entrance Right then N Exit Right|
                                                         |Roundabout Entrance Right then N Exit Left|))))))

(defun roundabout-exits-right ()
  (roundabout-exit-count '(|Roundabout Straight Passage Right| |Roundabout Exit Right|)))

(defun roundabout-exits-left ()
  (roundabout-exit-count '(|Roundabout Straight Passage Left| |Roundabout Exit Left|)))

;;; Whether the roundabout this key point leaves was entered with its exit
;;; named ("take the Nth exit"): the key points behind it on the ring, back
;;; to the one where the route entered it (counted).
(defun roundabout-exit-announced-p ()
  (plusp (count-key-points :backward
                           :test #'(lambda (k)
                                     (manoeuvre-named-p k '(|Roundabout Entrance Right then N Exit Right|
                                                            |Roundabout Entrance Right then N Exit Left|)))
                           :stop #'(lambda (k) (not (ring-p (route-in k)))))))

;;; The banner of the Nth exit of a roundabout to the right.
(defun roundabout-right-image (n)
  (intern (format nil "BAN_ROUND_RIGHT_~a" n) "CL-USER"))

(defun no-turn-at-roundabout-p ()
  (and (not (ring-p (kp-in)))
       (not (ring-p (kp-out)))
       (or (lookaround 30 '|Roundabout Entrance Right|)
           (lookaround 30 '|Roundabout Entrance Right then N Exit Right|)
           (lookaround -50 '|Roundabout Exit Right|))))

(defun normal-u-turn-left-p ()
  (let ((in (kp-in)) (out (kp-out)))
    (flet ((no-ring ()
             (not (or (roundabout-p in) (special-traffic-figure-p in)
                      (roundabout-p out) (special-traffic-figure-p out)))))
      (or (and (look-for (110 k) (> (abs (ab in (route-out k))) 150))
               (no-ring)
               (not (layer-in-p in +l12+))
               (not (layer-in-p out +l13+)))
          (and (look-for (30 k) (> (abs (ab in (route-out k))) 160))
               (no-ring)
               (layer-in-p in +l12+))))))

(defun u-turn-on-single-carriageway-p ()
  (let ((in (kp-in)) (out (kp-out)))
    (and (= (abs (ro)) 180)
         (eq (layer in) (layer out))
         (equalp (official-name in) (official-name out)))))

(defun second-normal-turn-right-p ()
  (let ((ro (ro)))
    (and (or (lookaround -30 +n2+)
             (and (= (others-out-count) 2)
                  (some-other (e) (and (<= (abs (ea e)) *sa*) (< (ea e) ro)))
                  (some-other (e) (> (ea e) ro))))
         (> ro 40)
         (not (lookaround -100 '(|Normal Turn Left then any manoeuvre|))))))

(defun third-normal-turn-right-p ()
  (or (lookaround -60 +n2+ :count 2)
      (lookaround -60 '(|Straight Passage 1 with 2 Right options silent|))))

(defun second-normal-turn-left-p ()
  (let ((ro (ro)))
    (and (or (lookaround -30 +n3+)
             (and (= (others-out-count) 2)
                  (some-other (e) (and (>= (abs (ea e)) *sa*) (> (ea e) ro)))
                  (some-other (e) (< (ea e) ro))))
         (< ro -40))))

(defun third-normal-turn-left-p ()
  (or (lookaround -60 +n4+ :count 2)
      (lookaround -60 '(|Straight Passage 1 with 2 Left options silent|))))

(defun through-routes-p ()
  (and (through-route-p (kp-in)) (through-route-p (kp-out))))

(defun straight-ahead-p ()
  (< (abs (ro)) *sa*))

(defun straight-passage-2-left-option-p ()
  (let ((ro (ro)))
    (and (= (others-out-count) 1)
         (every-other (e) (and (< (ea e) ro) (manoeuvre-p e))))))

;;; "Юности" and "Вешняковская", by their code points.
(defun cyrillic (&rest codes)
  (map 'string #'code-char codes))
(defparameter *street-yunosti*
  (cyrillic #x42E #x43D #x43E #x441 #x442 #x438 #x2A))
(defparameter *street-veshnyakovskaya*
  (cyrillic #x412 #x435 #x448 #x43D #x44F #x43A #x43E #x432 #x441 #x43A #x430 #x44F #x2A))

(defun both-named-p (pattern)
  (let ((in (official-name (kp-in))) (out (official-name (kp-out))))
    (and (stringp in) (stringp out)
         (wild-equalp in pattern)
         (wild-equalp out pattern))))

(defun straight-passage-exception-1-p ()
  (or (and (both-named-p *street-yunosti*) (place 55.731613 37.810169 2000))
      (and (both-named-p *street-veshnyakovskaya*) (place 55.732773 37.829052 2000))
      (at-any-place-p +places-straight-passage-exceptions-1+)))
