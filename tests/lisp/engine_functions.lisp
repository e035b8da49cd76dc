;;;; The engine functions for Lisp, called from Lisp as the rules call them.

(deftest itoa
  (check-equal "-45" (itoa -45))
  (check-equal "0" (itoa 0))
  (check-equal "2147483647" (itoa 2147483647)))

(deftest wild-equalp
  (check-equal t (wild-equalp "clip.ogg" "*.ogg"))
  (check-equal nil (wild-equalp "a.b" "a?b"))
  (check-equal t (wild-equalp "abc" "abc*"))
  (check-equal t (wild-equalp "" "*"))
  (check-equal nil (wild-equalp "ab" "a"))
  (check-equal nil (wild-equalp "Clip.ogg" "clip.ogg"))
  (check-equal nil (wild-equalp nil "*"))
  (check-equal nil (wild-equalp "clip.ogg" nil))
  (check-equal nil (wild-equalp 'clip "*"))
  (check-equal t (wild-equalp "Улица Ленина" "Улица*"))
  (check-equal t (wild-equalp (format nil "~a.ogg" "turn-left") "turn-?eft.*")))

(deftest normalize
  (check-equal 0 (normalize0-360 360))
  (check-equal 359 (normalize0-360 -1))
  (check-equal 365 (normalize0-360 725))
  (check-equal -180 (normalize+-180 180))
  (check-equal -180 (normalize+-180 -180))
  (check-equal 179 (normalize+-180 -181))
  (check-equal 350 (normalize 0 360 -10))
  (check-equal -160 (normalize -180 180 200)))

(deftest headings
  (check-equal 90 (angle-to-heading 0))
  (check-equal 0 (angle-to-heading 90))
  (check-equal 270 (angle-to-heading 180))
  (check-equal 90 (heading-to-angle 0))
  (check-equal -180 (heading-to-angle 270)))

(deftest se-log
  (check-equal t (se-log 1 (format nil "from the ~a test" "se-log"))))

(deftest performance-counter
  (check-equal t (plusp (query-perf-counter-frequency)))
  (check-equal t (let* ((a (query-perf-counter)) (b (query-perf-counter))) (<= a b)))
  (check-equal t (typep (query-perf-counter) 'double-float)))
