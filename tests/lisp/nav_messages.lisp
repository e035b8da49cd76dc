;;;; Messages from their templates, when they are due, and their
;;;; content: clips, banners, texts; distances as text and as clips; the
;;;; clip files.

(in-package :cl-user)
(load (merge-pathnames "support/nav_stand_ins.lisp" *load-truename*))

(defun close-p (a b) (< (abs (- a b)) 1e-4))

(deftest templates
  (let ((m (make-message '(:voice (:basic-distance |keep_right_1|) 400 *fvc-dist* *fvc-speed* *fvc-mult* *fvc-stop*))))
    (check-equal '(voice-message 400 500 1 600 nil (:basic-distance |keep_right_1|) :pending t)
                 (list (type-of m) (message-priority m) (base-distance m) (grow-k m) (off-distance m)
                       (next-manoeuvre-only m) (items m) (message-state m) (process-items-p m)))
    (check-equal t (close-p (base-speed m) (/ 40 3.6)))
    (check-equal 600 (message-off-distance m))
    ;; The on-distance passes 600 m only above 48 km/h.
    (dolist (c '((30 500) (48 600) (50 625) (100 1250)))
      (let ((*current-speed* (/ (first c) 3.6)))
        (check-equal c (list (first c) (message-on-distance m))))))
  ;; Defaults of a short template.
  (let ((m (make-message '(:text ("x")))))
    (check-equal '(text-message 0 55 1 0 nil ("x") :pending t)
                 (list (type-of m) (message-priority m) (base-distance m) (grow-k m) (off-distance m)
                       (next-manoeuvre-only m) (items m) (message-state m) (process-items-p m)))
    (check-equal t (close-p (base-speed m) (/ 1 3.6)))
    (check-equal t (and (close-p (first (speed-range m)) (/ -1.0 3.6))
                        (close-p (second (speed-range m)) (/ 1000000.0 3.6)))))
  ;; Options in second place only.
  (let ((m (make-message '(:voice (:min-speed 70 :next-manoeuvre-only t) (a) 3))))
    (check-equal '(t (a) 3) (list (next-manoeuvre-only m) (items m) (message-priority m)))
    (check-equal t (close-p (first (speed-range m)) (/ 70 3.6))))
  (let ((m (make-message '(:voice (a) (:min-speed 70)))))
    (check-equal '((:min-speed 70) (a)) (list (message-priority m) (items m))))
  (check-equal '(image-message image-message control-message)
               (mapcar #'(lambda (s) (type-of (make-message s)))
                       '((:visual (ban_turn_90)) (:image (ban_turn_90)) (:control (:scale 2)))))
  (check-equal '(:error "Wrong message type :SOUND") (make-message '(:sound (a))))
  (dolist (bad '((:voice (:max-speed 10 :loud t) (a))
                 (:voice (a) 1 2 3 4 5 6)
                 (:voice)))
    (check-equal (list bad :error) (list bad (handler-case (progn (make-message bad) :made)
                                               (error () :error)))))
  ;; Unbound symbols stay as they are.
  (check-equal 'no-such-parameter (base-distance (make-message '(:voice (a) 1 no-such-parameter)))))

(deftest on-distances
  (let ((image (make-message '(:image (ban_turn_90) 1 100 40 1 0)))
        (voice (make-message '(:voice (a) 1 500 40 1 0))))
    (let ((*current-speed* (/ 100 3.6)))
      (check-equal '(1000000 1250 1250) (list (message-on-distance image) (message-on-distance voice)
                                              (static-message-on-distance voice))))
    (let ((*current-speed* (/ 30 3.6)))
      (check-equal 500 (message-on-distance voice)))))

(deftest distance-texts
  (let ((m (string (code-char #x43C)))
        (km (coerce (list (code-char #x43A) (code-char #x43C)) 'string)))
    (dolist (c (list (list 24 (format nil "24 ~a" m)) (list 27 (format nil "27 ~a" m))
                     (list 145 (format nil "140 ~a" m)) (list 999 (format nil "1,0 ~a" km))
                     (list 1520 (format nil "1,5 ~a" km)) (list 12500 (format nil "12 ~a" km))
                     (list -5 (format nil "0 ~a" m)) (list 0 (format nil "0 ~a" m))
                     (list 9960 (format nil "10 ~a" km)) (list 24.6 (format nil "25 ~a" m))))
      (check-equal c (list (first c) (format-distance (first c)))))
    (dolist (c (list (list 200 (format nil "1 ~a" km)) (list 4100 (format nil "5 ~a" km))
                     (list 99000 (format nil "99 ~a" km)) (list 99999 (format nil "100+ ~a" km))
                     (list 150000 (format nil "100+ ~a" km))))
      (check-equal c (list (first c) (straight-ahead-sign-format-distance (first c))))))
  (dolist (c '((95 "in100" -5) (6000 "in5km" -1000) (5 "in10" 0) (5000 "in5km" 0) (4700 "in5km" 0)
               (870 "in900" 0) (1400 "in1,5km" -50) (10 "in10" 0)))
    (check-equal c (cons (first c) (multiple-value-list (select-distance-audio-clip (first c))))))
  (check-equal '("3_1" "12_1") (list (select-number-audio-clip 3) (select-number-audio-clip 12)))
  ;; The side of the road: a direction to the left is negative.
  (dolist (c '((90 |left_3|) (-90 |right_3_2|) (0 |right_3_2|) (270 |right_3_2|) (10 |left_3|)))
    (check-equal c (list (first c) (select-road-side-audio-clip (first c)))))
  (check-equal '(270.0 90.0) (list (route-direction-sign 90) (route-direction-sign -90))))

(deftest item-expansion
  (check-equal '(a b c d) (flatten '(a (b (c)) d)))
  (check-equal '(x) (flatten 'x))
  (check-equal '(a b) (filter-next-manoeuvre-markers '(a :next-manoeuvre b :next-manoeuvre)))
  (check-equal '((:then a) (:then a)) (list (append-leading-then-term '(a)) (append-leading-then-term '(:then a))))
  (let* ((next (make-manoeuvre :name 'next
                               :messages (mapcar #'make-message '((:image (ban_turn_45)) (:voice (|turn_left| :next-manoeuvre) 1)))))
         (own (make-manoeuvre :name 'own :next-manoeuvre next :next-manoeuvre-distance 140))
         (spec-items (list '|turn_right| '(:then 100) :next-manoeuvre '(:pause 0.5) '(:number 3)
                           '(:next-edge-name 50) :next-manoeuvre))
         (m (make-message (list :voice spec-items))))
    (setf (message-manoeuvre m) own)
    ;; Once, after its marker; lists spliced but for the ones with arguments.
    (check-equal '(|turn_right| :then 100 :next-manoeuvre-marker :then |turn_left| (:pause 0.5) (:number 3)
                   (:next-edge-name 50))
                 (subst-messages-templates m))
    (check-equal '(:then 100) (second (items m)))
    ;; A message meant for following another wins over the first one.
    (setf (messages next) (append (messages next) (list (make-message '(:voice (:next-manoeuvre-only t) (|then_left|))))))
    (check-equal '(|then_left|) (next-manoeuvre-message-items m))
    ;; Without a following manoeuvre nothing is put in.
    (setf (next-manoeuvre own) nil)
    (check-equal '(|turn_right| :then 100 (:pause 0.5) (:number 3) (:next-edge-name 50))
                 (subst-messages-templates m))
    (check-equal nil (next-manoeuvre-message-items m))))

(deftest clip-files
  (let ((*application-directory* "/opt/nav/"))
    (check-equal "/opt/nav/audio/male_ru_RU/keep_right_1.ogg" (voice-clip-path '|keep_right_1|))
    (check-equal "/opt/nav/audio/male_ru_RU/THEN.ogg" (voice-clip-path :then))
    (check-equal "/opt/nav/audio/male_ru_RU/in1,5km.ogg" (voice-clip-path "in1,5km"))
    (let ((*current-voice* "female") (*current-language* "en_GB"))
      (check-equal "/opt/nav/audio/female_en_GB/a-b.c.ogg" (voice-clip-path "a-b.c")))
    ;; Nothing that would leave the voice folder.
    (dolist (c (list "../../etc/passwd" "a/b" ".." "." "" "a b" (format nil "~a" (code-char #x42E)) nil "x\\y"))
      (check-equal (list c nil) (list c (voice-clip-path c))))
    (dolist (c '(("../x" "ru_RU") ("male" "..") ("a/b" "ru_RU") ("male" "ru/RU")))
      (let ((*current-voice* (first c)) (*current-language* (second c)))
        (check-equal (list c nil) (list c (voice-clip-path "in100"))))))
  (check-equal t (let ((path (voice-clip-path '|keep_right_1|)))
                   (and (search "audio/male_ru_RU/keep_right_1.ogg" path)
                        (eql 0 (search *application-directory* path))
                        t))))

(deftest clip-lengths
  (clrhash *voice-clip-length-cache*)
  (clrhash *clip-lengths*)
  (setf (gethash "in100" *clip-lengths*) 700)
  (clear-engine-calls)
  (check-equal t (= 200 (voice-clip-length '(:pause 0.2))))
  (check-equal '(700 700) (list (voice-clip-length "in100") (voice-clip-length "IN100")))
  (check-equal 1 (length (calls-named 'audio-sink-length)))
  ;; A length of 0 (no sink yet) is asked for again.
  (check-equal 0 (voice-clip-length '|keep_right_1|))
  (setf (gethash "keep_right_1" *clip-lengths*) 1200)
  (check-equal 1200 (voice-clip-length '|keep_right_1|))
  (check-equal 3 (length (calls-named 'audio-sink-length)))
  ;; A name that is no file is not asked for.
  (check-equal 0 (voice-clip-length "../secret"))
  (check-equal 3 (length (calls-named 'audio-sink-length))))

(deftest voice-content
  (clrhash *voice-clip-length-cache*)
  (clrhash *clip-lengths*)
  (setf (gethash "LONG" *clip-lengths*) 1500
        (gethash "in900" *clip-lengths*) 600
        (gethash "keep_right_1" *clip-lengths*) 800
        (gethash "THEN" *clip-lengths*) 300
        (gethash "in100" *clip-lengths*) 400)
  ;; Symbol names as the reader gives them, numbers as distances.
  (let* ((next (make-manoeuvre :messages (mapcar #'make-message '((:voice (|turn_left| :basic-distance))))))
         (own (make-manoeuvre :next-manoeuvre next :next-manoeuvre-distance 140))
         (m (make-message '(:voice (:basic-distance |keep_right_1| 95 (:number 3) (:pause 0.5)
                                    :point-direction (:next-edge-name 50) :next-manoeuvre)))))
    (setf (message-manoeuvre m) own)
    (process-items m)
    (check-equal '(:basic-distance "keep_right_1" "in100" "3_1" (:pause 0.5) :point-direction
                   (:next-edge-name 50) "THEN" "turn_left" "in150")
                 (static-clip-names m))
    (let ((*fix-voice-inter-manoeuvre-distance* nil))
      (setf (static-clip-names m) nil)
      (process-items m)
      (check-equal :basic-distance (car (last (static-clip-names m))))))
  ;; A 1500 ms clip, then the distance: the one left when it is heard.
  (dolist (c '((20 "in900") (30 "in800")))
    (let ((m (make-message '(:voice (long :basic-distance |keep_right_1|) 1 1000 1000 1 0)))
          (*current-key-point-distance* 900)
          (*current-speed* (first c)))
      (process-items m)
      (process-items-update m)
      (check-equal (list c (list "LONG" (second c) "keep_right_1"))
                   (list c (clip-names m)))))
  (let ((m (make-message '(:voice (long :basic-distance |keep_right_1|) 1 1000 1000 1 0)))
        (*current-key-point-distance* 900)
        (*current-speed* 20))
    (process-items m)
    (process-items-update m)
    (check-equal 2900 (message-length m)))
  ;; At most half the way is taken off; the on-distance caps it.
  (let ((m (make-message '(:voice (long long long :basic-distance) 1 1000 1000 1 0)))
        (*current-key-point-distance* 100)
        (*current-speed* 30))
    (process-items m)
    (process-items-update m)
    (check-equal "in50" (car (last (clip-names m)))))
  (let ((m (make-message '(:voice (:basic-distance) 1 300 1000 1 0)))
        (*current-key-point-distance* 2000))
    (process-items m)
    (process-items-update m)
    (check-equal '("in300") (clip-names m)))
  ;; Sides and street names at this showing.
  (setf *street-names* '((50 "Main" "7")))
  (let ((m (make-message '(:voice (:point-direction :route-direction (:next-edge-name 50) (:pause 0.25)))))
        (*point-direction* 90) (*route-direction* -90))
    (process-items m)
    (process-items-update m)
    (check-equal '(|left_3| |right_3_2| "Main" (:pause 0.25)) (clip-names m))
    (check-equal t (= 250 (message-length m)))))

(deftest image-content
  (let* ((next (make-manoeuvre :messages (mapcar #'make-message '((:image (ban_turn_45))))))
         (own (make-manoeuvre :next-manoeuvre next :next-manoeuvre-distance 140))
         (m (make-message '(:image (:blink ban_turn_90 :next-manoeuvre "OTHER" 17 unbound-banner)))))
    (setf (message-manoeuvre m) own)
    (process-items m)
    (let ((*current-key-point-distance* 820))
      (process-items-update m))
    (flet ((summary (image) (list (resource-id image) (blink-p image) (opacity image)
                                  (next-manoeuvre-distance-copy image) (image-distance image))))
      ;; Pushed: the last first. The blink and the marker apply to the one
      ;; image after them.
      (check-equal '((17 nil 223 nil 820) ("OTHER" nil 223 nil 820) ("BAN_TURN_45" nil 150 140 140)
                     ("BAN_TURN_90" t 223 nil 820))
                   (mapcar #'summary (images m)))
      (check-equal (list (format-distance 820) (format-distance 140)) (list (image-text (first (images m)))
                                                                             (image-text (third (images m))))))
    ;; What is not a banner goes in front of the items.
    (check-equal 'unbound-banner (first (items m))))
  ;; An arrow for the route's direction, one per showing.
  (let ((m (make-message '(:image (:route-direction ban_keep_left)))))
    (process-items m)
    (let ((*route-direction* 90) (*current-key-point-distance* 300))
      (process-items-update m)
      (process-items-update m))
    (check-equal '(270.0 "BAN_KEEP_LEFT") (mapcar #'resource-id (images m)))
    (check-equal '(300 300) (mapcar #'image-distance (images m)))))

(deftest text-content
  (setf *street-names* '((50 "Main Street" "4711")))
  (let ((m (make-message '(:text ("to " (:next-edge-name 50) " " 12 sep)))))
    (let ((*commit-key-point-index* 2))
      (process-items-update m))
    (check-equal '("to Main Street 12SEP" "4711") (list (text m) (edge-tid m))))
  (let ((m (make-message '(:text ("x")))))
    (process-items m)
    (process-items-update m)
    (check-equal '("x" "0") (list (text m) (edge-tid m))))
  ;; A control message is not prepared.
  (let ((m (make-message '(:control (:scale 3)))))
    (check-equal '(nil nil (:scale 3)) (list (process-items m) (process-items-update m) (items m))))
  (check-equal "R" (compute-resource-id (make-image-message-image :resource-id "R"))))
