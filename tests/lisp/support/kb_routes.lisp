;;;; Routes for the tests of the manoeuvre rules: key points built from a
;;;; table of junctions, classified by the rule passes as route guidance
;;;; runs them.

(in-package :cl-user)
(load (merge-pathnames "nav_stand_ins.lisp" *load-truename*))

;;; A road as a plist: :layer :fow :name :through :in-bif :out-bif :ring
;;; :manoeuvre.
(defun road-edge (road heading-from heading-to length)
  (make-route-edge :layer (getf road :layer '|road local HI|)
                   :fow (getf road :fow 3)
                   :official-name (getf road :name)
                   :through-route-p (getf road :through)
                   :in-bifurcation-p (getf road :in-bif)
                   :out-bifurcation-p (getf road :out-bif)
                   :roundabout-p (getf road :ring)
                   :manoeuvre-p (getf road :manoeuvre)
                   :route-edge-length length
                   :heading-from (mod heading-from 360)
                   :heading-to (mod heading-to 360)))

;;; The route's start, then one key point per junction: (:turn degrees to
;;; the right, :others list of (degrees . road) of the other roads leaving,
;;; :road the road taken out, :after metres to the next key point, :type).
;;; The road into the first junction is START.
(defun junction-route (start junctions &key (first-length 500))
  (let* ((heading 0)
         (in (road-edge start heading heading first-length))
         (points (list (make-key-point :index 0 :route-out in :key-point-type :inside))))
    (loop for j in junctions
          for i from 1
          do (let* ((turn (getf j :turn 0))
                    (out-heading (+ heading turn))
                    (out (road-edge (getf j :road start) out-heading out-heading (getf j :after 500)))
                    (others (mapcar #'(lambda (o) (road-edge (cdr o) (+ heading (car o)) (+ heading (car o)) 100))
                                    (getf j :others))))
               (push (make-key-point :index i :route-in in :route-out out
                                     :others-out (and others (coerce others 'vector))
                                     :key-point-type (getf j :type :inside))
                     points)
               (setf in out heading out-heading)))
    (install-route (nreverse points))))

;;; Runs the passes over every key point, as route guidance does: each
;;; pass from the start, a key point's unresolved dependencies forcing it.
(defun classify (&optional (passes 3))
  (loop for pass from 1 to passes
        do (dotimes (i (length *key-points*))
             (setf *current-key-point-index* i *current-pass-number* pass)
             (match-point (unresolved-dependencies pass (get-key-point i))))))

(defun winner (i)
  (let ((m (manoeuvre (get-key-point i))))
    (and m (name m))))

(defun winner-summary (i)
  (let ((m (manoeuvre (get-key-point i))))
    (and m (list (name m) (priority m) (standalone-current m) (standalone-next m) (length (messages m))))))

(defun matched (i) (matched-rules (get-key-point i)))

(defmacro quietly (&body body)
  `(let ((*standard-output* (make-broadcast-stream))) ,@body))
