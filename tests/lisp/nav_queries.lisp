;;;; What the rules ask about the route: angles, layers, edges, neighbours,
;;;; dependencies and the look-ahead searches.

(in-package :cl-user)
(load (merge-pathnames "support/nav_stand_ins.lisp" *load-truename*))

(deftest angles
  (let ((e (edge :from 10 :to 20)))
    (check-equal (list 179 (format nil ";;; Warning in (angle-between NIL ~a): invalid arguments~%;;; Point stack: NIL~%" e))
                 (let* ((value :unset) (text (output-of (setf value (angle-between nil e)))))
                   (list value text))))
  (check-equal 179 (let ((*standard-output* (make-broadcast-stream)))
                     (calc-angle-between (edge) nil)))
  ;; heading-from of the way out minus heading-to of the way in, in -180..180.
  (dolist (c '((0 90 90) (350 10 20) (10 350 -20) (0 181 -179) (270 80 170) (45 45 0)))
    (destructuring-bind (to from angle) c
      (check-equal c (list to from (angle-between (edge :to to) (edge :from from))))))
  (install-route (list (make-key-point :index 0 :route-in (edge :to 0 :from 0)
                                       :route-out (edge :from 30 :to 30))))
  (check-equal '(30 -30 60) (list (route-out-angle) (route-in-angle) (edge-angle (edge :from 60))))
  (check-equal '(t nil nil t)
               (list (single-carriageway-p (edge :fow 3)) (single-carriageway-p (edge :fow 2))
                     (multi-carriageway-p (edge :fow 3)) (multi-carriageway-p (edge :fow 2)))))

(deftest layers-and-edges
  ;; Classes by the layer's name; a map's layer named like a variable of
  ;; the program does not read it.
  (dolist (c '((|Slip Roads| 7) (|Freeways| 23) (|road freeway| 0) (|road slip| 0) (*sa* 0)
               (*current-speed* 0) (ban_empty 0) (nil 0) ("Main Roads" 21)))
    (check-equal c (list (first c) (layer-class (edge :layer (first c))))))
  (check-equal 23 (layer-class (edge :layer (intern "Freeways" "KEYWORD"))))
  (let* ((out (edge :layer '|road major|))
         (a (edge :layer '|road slip|))
         (b (edge :layer '|road major|))
         (kp (make-key-point :route-out out :others-out (vector a b))))
    (check-equal (list out a b) (outgoing-edges kp))
    (check-equal (list a out nil a)
                 (list (find-outgoing-edge kp '(|road slip| |road major|))
                       (find-outgoing-edge kp '(|road freeway| |road major|))
                       (find-outgoing-edge kp '(|road freeway|))
                       (find-outgoing-edge (make-key-point :others-out (vector a)) '(|road slip|)))))
  (install-route (list (make-key-point :index 0) (make-key-point :index 1 :others-out (vector (edge) (edge)))))
  (check-equal 0 (others-out-count))
  (setf *current-key-point-index* 1)
  (check-equal 2 (others-out-count)))

(deftest neighbours-and-places
  (line-route '(100 100 100) :manoeuvres (list (cons 0 (manoeuvre-named 'start)) (cons 2 (manoeuvre-named 'turn))))
  (setf *current-key-point-index* 1)
  (check-equal '(start nil turn nil nil) (mapcar #'get-neighbor '(-1 0 1 2 -5)))
  (setf *place-distances* '((1 (55.5 37.5) 40)))
  (check-equal '(nil t nil) (list (place 55.5 37.5 40) (place 55.5 37.5 41) (place 55.0 37.5 1000)))
  (setf *street-names* '((200 "Main Street" "12")))
  (let ((*commit-key-point-index* 3))
    (check-equal '("Main Street" "12") (multiple-value-list (lookaround-name 200 :key #'voice-clip-name)))
    (check-equal '(lookaround-name-internal 3 200) (car (last (engine-calls)))))
  (let ((v (make-prolog-var 'x)))
    (check-equal '(t x) (list (paiprolog::var-p v) (paiprolog::deref-exp v))))
  (setf (matched-rules (current-key-point)) '(a b))
  (clear-point-cache)
  (check-equal nil (matched-rules (current-key-point)))
  (check-equal '(nil nil) (list (check-adjacent-edges 1 2) (dump-key-points))))

(deftest dependencies
  (line-route '(100 100 100 100))
  (setf *current-key-point-index* 2 *current-pass-number* 1)
  (let ((kp (current-key-point)))
    (flet ((triples (ds) (mapcar #'(lambda (d) (list (required-before-pass d) (required-dependent-pass d)
                                                     (dependent-key-point-index d)))
                                 ds)))
      (check-equal '((2 1 3)) (triples (add-dependency 3)))
      ;; Duplicates and invalid indexes are ignored.
      (check-equal '((2 1 3)) (triples (add-dependency 3)))
      (check-equal '(nil nil) (list (add-dependency 5) (add-dependency -1)))
      (setf *current-pass-number* 0)
      (add-dependency 1)
      (add-dependency 0)
      (setf *current-pass-number* 1)
      (add-dependency 0)
      (check-equal '((2 1 3) (1 0 1) (1 0 0) (2 1 0)) (triples (dependencies kp)))
      (check-equal '((2 1 3) (2 1 0)) (triples (specific-pass-dependencies 2)))
      (check-equal '((1 0 1) (1 0 0)) (triples (specific-pass-dependencies 1)))
      ;; Sorted by pass, then index; the resolved left out.
      (check-equal '((1 0 0) (1 0 1) (2 1 0) (2 1 3)) (triples (unresolved-dependencies 2)))
      (check-equal '((1 0 0) (1 0 1)) (triples (unresolved-dependencies 1)))
      (check-equal '() (unresolved-dependencies 0))
      (setf (pass-done (get-key-point 0)) 1)
      (check-equal '((1 0 1) (2 1 3)) (triples (unresolved-dependencies 2)))
      (check-equal '(t nil t) (list (equal-dependency-p (make-dependency :required-before-pass 1 :required-dependent-pass 0 :dependent-key-point-index 2)
                                                        (make-dependency :required-before-pass 1.0 :required-dependent-pass 0 :dependent-key-point-index 2))
                                    (applicable-p (make-dependency :required-before-pass 3) 2)
                                    (applicable-p (make-dependency :required-before-pass 3) 3))))))

(deftest within-distance
  (line-route '(100 200 300 400 500))
  (flet ((indexes (ks) (mapcar #'index ks)))
    (check-equal '(3 2 1) (indexes (key-points-within-distance 600)))
    (check-equal '(2 1) (indexes (key-points-within-distance 599)))
    (check-equal '(5 4 3 2 1) (indexes (key-points-within-distance :forward)))
    (setf *current-key-point-index* 3)
    (check-equal '(1 2) (indexes (key-points-within-distance -500)))
    (check-equal '(0 1 2) (indexes (key-points-within-distance :backward)))
    (check-equal '() (indexes (key-points-within-distance 399)))))

(deftest lookaround
  (let ((turn (manoeuvre-named 'turn)) (other (manoeuvre-named 'other))
        (lone (manoeuvre-named 'lone :standalone-next t)))
    ;; 0 -100- 1(other) -200- 2(turn) -300- 3(turn) -400- 4
    (line-route '(100 200 300 400) :manoeuvres (list (cons 1 other) (cons 2 turn) (cons 3 turn)))
    (setf *current-manoeuvre-next-manoeuvre* nil *current-manoeuvre-next-manoeuvre-distance* 0)
    (check-equal 2 (index (lookaround 500 'turn)))
    (check-equal '(300 turn) (list *current-manoeuvre-next-manoeuvre-distance* (name *current-manoeuvre-next-manoeuvre*)))
    (check-equal nil (lookaround 299 'turn))
    (check-equal 3 (index (lookaround 700 '(turn x) :count 2)))
    (check-equal 1 (index (lookaround 500 :any-manoeuvre)))
    (check-equal '(1 2 3) (sort (mapcar #'dependent-key-point-index (dependencies (get-key-point 0))) #'<))
    ;; Behind: found, nothing recorded.
    (setf *current-key-point-index* 3 *current-manoeuvre-next-manoeuvre* nil
          *current-manoeuvre-next-manoeuvre-distance* 0)
    (check-equal '(2 nil 0) (list (index (lookaround -500 'turn)) *current-manoeuvre-next-manoeuvre*
                                  *current-manoeuvre-next-manoeuvre-distance*))
    (check-equal 1 (index (lookaround -500 'other)))
    (check-equal nil (lookaround -499 'other))
    ;; A function sees every key point, with or without a manoeuvre.
    (check-equal 4 (index (lookaround :forward #'(lambda (k) (null (manoeuvre k))))))
    ;; Zero mode: T without a manoeuvre within the distance.
    (setf *current-key-point-index* 0)
    (check-equal '(t nil) (list (lookaround 99 :any-manoeuvre :count 0) (lookaround 300 :any-manoeuvre :count 0)))
    (setf (manoeuvre (get-key-point 1)) lone)
    (check-equal '(t nil) (list (lookaround 299 :any-manoeuvre :count 0) (lookaround 300 :any-manoeuvre :count 0)))
    (check-equal 2 (index (lookaround 300 :any-manoeuvre)))
    (check-equal nil (lookaround :forward :no-manoeuvre))
    (setf (manoeuvre (get-key-point 1)) nil (manoeuvre (get-key-point 2)) nil (manoeuvre (get-key-point 3)) nil)
    (check-equal nil (lookaround :forward :no-manoeuvre))
    ;; A failing step is reported and the search goes on.
    (setf (manoeuvre (get-key-point 3)) turn)
    (let ((value nil) (seen '()))
      (let ((text (output-of (setf value (lookaround 1000 #'(lambda (k)
                                                               (push (index k) seen)
                                                               (when (= (index k) 1) (error "step failed"))
                                                               (manoeuvre k)))))))
        (check-equal '(3 (3 2 1)) (list (index value) seen))
        (check-equal 0 (search "(lookaround 1000 " text))
        (check-equal t (and (search "step failed" text) t))))))

(deftest count-key-points
  (let ((m (manoeuvre-named 'm)))
    ;; 0 -400- 1(m) -400- 2 -300- 3(m) -100- 4(m) -50- 5(m) ... 12
    (line-route '(400 400 300 100 50 50 50 50 50 50 50 50)
                :manoeuvres (list (cons 1 m) (cons 3 m) (cons 4 m) (cons 5 m)))
    (setf *current-pass-number* 2)
    ;; Key point 1 lies within 1,000 m; the walk stops at the first key
    ;; point beyond (3, at 1,100 m), which it counts too.
    (check-equal 2 (count-key-points :forward :test #'manoeuvre :stop 1000))
    (check-equal '(1 2 3 4 5 6 7 8) (mapcar #'dependent-key-point-index (dependencies (get-key-point 0))))
    (check-equal '(3 2) (list (required-before-pass (first (dependencies (get-key-point 0))))
                              (required-dependent-pass (first (dependencies (get-key-point 0))))))
    (check-equal 1 (count-key-points :forward :test #'manoeuvre :stop 400))
    (check-equal 4 (count-key-points :forward :test #'manoeuvre
                                     :stop #'(lambda (k) (= (index k) 5))))
    (setf *current-key-point-index* 4)
    (check-equal 2 (count-key-points :backward :test #'manoeuvre :stop 1000))
    (check-equal '(3 2 1 0) (mapcar #'dependent-key-point-index (dependencies (get-key-point 4))))))
