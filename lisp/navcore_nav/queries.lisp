;;;; What the manoeuvre rules ask about the route around the current key
;;;; point (angles, carriageways, layers, neighbouring manoeuvres, counts
;;;; and look-ahead searches), and the dependencies those questions leave
;;;; behind: a rule that looked at another key point must be evaluated
;;;; again once that key point has had its own pass.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "CL-USER")

;;; ---------------------------------------------------------------------
;;; Route queries.

(defun calc-angle-between (e1 e2 &optional a b)
  (declare (ignore a b))
  (if (or (null e1) (null e2))
      (progn
        (format t ";;; Warning in (angle-between ~a ~a): invalid arguments~%;;; Point stack: ~A~%"
                e1 e2 *point-stack*)
        179)
      (normalize+-180 (round (- (heading-from e2) (heading-to e1))))))

(defun angle-between (e1 e2 &optional a b)
  (calc-angle-between e1 e2 a b))

(defun route-out-angle ()
  (let ((kp (current-key-point)))
    (angle-between (and kp (route-in kp)) (and kp (route-out kp)))))

(defun route-in-angle ()
  (let ((kp (current-key-point)))
    (angle-between (and kp (route-out kp)) (and kp (route-in kp)))))

(defun edge-angle (edge)
  (let ((kp (current-key-point)))
    (angle-between (and kp (route-in kp)) edge)))

(defun single-carriageway-p (edge)
  (and edge (eql (fow edge) 3)))

(defun multi-carriageway-p (edge)
  (and edge (eql (fow edge) 2)))

;;; The class of the edge's layer. Looked up by the layer's name in the
;;; module's table, never through the symbol's value: a map's layer named
;;; like one of the program's variables must not read it.
(defun layer-class (edge)
  (let ((layer (and edge (layer edge))))
    (if (or (symbolp layer) (stringp layer))
        (values (gethash (string layer) *layer-class-table* 0))
        0)))

;;; The edges leaving a key point: the route's own, then the others.
(defun outgoing-edges (kp)
  (let ((out (route-out kp)))
    (append (when out (list out))
            (coerce (or (others-out kp) '()) 'list))))

(defun find-outgoing-edge (kp layers)
  (let ((edges (outgoing-edges kp)))
    (dolist (layer layers nil)
      (let ((edge (find layer edges :key #'layer)))
        (when edge (return edge))))))

(defun others-out-count ()
  (let* ((kp (current-key-point))
         (others (and kp (others-out kp))))
    (if others (length others) 0)))

(defun get-neighbor (offset)
  (let* ((i (+ *current-key-point-index* offset))
         (k (and (valid-key-point-index-p i) (get-key-point i)))
         (m (and k (manoeuvre k))))
    (and m (name m))))

(defun place (latitude longitude max-distance)
  (let ((kp (current-key-point)))
    (and kp (key-point-place-p (index kp) latitude longitude max-distance) t)))

;;; The street at DISTANCE metres from the key point being committed and
;;; its edge tid.
(defun lookaround-name (distance &key key)
  (declare (ignore key))
  (lookaround-name-internal *commit-key-point-index* distance))

(defun make-prolog-var (value)
  (let ((var (paiprolog::?)))
    (setf (paiprolog::var-binding var) value)
    var))

(defun clear-point-cache ()
  (let ((kp (current-key-point)))
    (when kp (setf (matched-rules kp) nil))))

(defun check-adjacent-edges (a b)
  (declare (ignore a b))
  nil)

(defun dump-key-points ()
  nil)

;;; ---------------------------------------------------------------------
;;; Dependencies.

(defun equal-dependency-p (d1 d2)
  (and (= (required-before-pass d1) (required-before-pass d2))
       (= (required-dependent-pass d1) (required-dependent-pass d2))
       (= (dependent-key-point-index d1) (dependent-key-point-index d2))))

(defun applicable-p (d pass)
  "Checks if the dependency is appicable to given pass."
  (>= pass (required-before-pass d)))

(defun resolved-p (d)
  "Checks if dependency is resolved."
  (let ((k (get-key-point (dependent-key-point-index d))))
    (and k (>= (pass-done k) (required-dependent-pass d)))))

(defun add-dependency (j &optional (key-point (current-key-point)))
  "Adds dependency to key-point. Duplicates and invalid indexes are ignored."
  (when (and key-point (valid-key-point-index-p j))
    (let ((d (make-dependency :required-before-pass (1+ *current-pass-number*)
                              :required-dependent-pass *current-pass-number*
                              :dependent-key-point-index j)))
      (unless (find d (dependencies key-point) :test #'equal-dependency-p)
        (setf (dependencies key-point) (append (dependencies key-point) (list d))))
      (dependencies key-point))))

(defun add-count-key-points-dependencies (direction &optional (key-point (current-key-point)))
  (when key-point
    (dotimes (i *count-key-points-max*)
      (add-dependency (if (eq direction :forward)
                          (+ (index key-point) i 1)
                          (- (index key-point) i 1))
                      key-point)))
  nil)

(defun look-distance (distance)
  (case distance
    (:forward most-positive-fixnum)
    (:backward most-negative-fixnum)
    (t distance)))

(defun key-points-within-distance (distance &optional (key-point (current-key-point)))
  "Returns a list of key-points within specified distance from key-point. Distances are relative to specified key-point."
  (let* ((distance (look-distance distance))
         (step (if (> distance 0) 1 -1))
         (remaining (abs distance))
         (result '()))
    (when key-point
      (do ((i (+ (index key-point) step) (+ i step)))
          ((not (and *key-points* (valid-key-point-index-p i) (>= remaining 0))))
        (let* ((k (get-key-point i))
               (edge (and k (if (> step 0) (route-in k) (route-out k)))))
          (when edge
            (decf remaining (route-edge-length edge))
            (when (>= remaining 0)
              (push k result))))))
    result))

(defun add-lookaround-dependencies (distance &optional (key-point (current-key-point)))
  (dolist (k (key-points-within-distance distance key-point))
    (add-dependency (index k) key-point))
  nil)

(defun unresolved-dependencies (pass &optional (key-point (current-key-point)))
  "Computes a list of unresolved dependencies."
  (when key-point
    (sort (remove-if-not #'(lambda (d) (and (applicable-p d pass) (not (resolved-p d))))
                         (dependencies key-point))
          #'(lambda (a b)
              (or (< (required-dependent-pass a) (required-dependent-pass b))
                  (and (= (required-dependent-pass a) (required-dependent-pass b))
                       (< (dependent-key-point-index a) (dependent-key-point-index b))))))))

(defun specific-pass-dependencies (pass &optional (key-point (current-key-point)))
  "Computes a list of specific pass dependencies."
  (when key-point
    (remove-if-not #'(lambda (d) (= (required-before-pass d) pass))
                   (dependencies key-point))))

;;; ---------------------------------------------------------------------
;;; Look-ahead searches.

;;; Whether key point K answers WHAT; a match of a name, a list of names or
;;; any manoeuvre ahead records the manoeuvre as the next one.
(defun lookaround-match-p (k what)
  (let ((m (manoeuvre k)))
    (cond ((eq what :any-manoeuvre) (not (standalone-next m)))
          ((functionp what) (funcall what k))
          ((symbolp what) (eq (name m) what))
          ((listp what) (and (member (name m) what) t))
          (t nil))))

(defun lookaround (distance what &key (count 1))
  (let* ((distance (look-distance distance))
         (step (if (> distance 0) 1 -1))
         (remaining (abs distance))
         (travelled 0)
         (zero-mode (eql count 0)))
    (add-lookaround-dependencies distance)
    (do ((i *current-key-point-index* (+ i step)))
        ((not (and (valid-key-point-index-p i) (>= remaining 0))))
      (handler-case
          (let ((k (get-key-point i)))
            (unless k (error "no key point ~a" i))
            (when (and (/= i *current-key-point-index*)
                       (or (manoeuvre k) (functionp what)))
              (when (eq what :no-manoeuvre)
                (return-from lookaround nil))
              (when (lookaround-match-p k what)
                (when (and (not (functionp what)) (>= distance 0))
                  (setf *current-manoeuvre-next-manoeuvre-distance* travelled
                        *current-manoeuvre-next-manoeuvre* (manoeuvre k)))
                (decf count)))
            (when (and (not zero-mode) (<= count 0))
              (return-from lookaround k))
            (let ((edge (if (> step 0) (route-out k) (route-in k))))
              (when edge
                (incf travelled (route-edge-length edge))
                (decf remaining (route-edge-length edge)))))
        (t (condition)
          (format t "~&(lookaround ~a ~a): ~a~%" distance what condition))))
    (and zero-mode (eql count 0))))

;;; The key points in DIRECTION for which TEST holds, up to the first one
;;; beyond STOP metres (a number) or the first for which STOP holds (a
;;; function); the one where the walk stops is counted.
(defun count-key-points (direction &key test stop)
  (add-count-key-points-dependencies direction)
  (let ((count 0)
        (travelled 0)
        (step (if (eq direction :forward) 1 -1)))
    (when *key-points*
      (do ((i *current-key-point-index* (+ i step)))
          ((not (and (<= 0 i) (< i (length *key-points*)))))
        (let ((k (get-key-point i)))
          (unless k (return))
          (unless (= i *current-key-point-index*)
            (when (and test (funcall test k))
              (incf count))
            (when (if (numberp stop)
                      (> travelled (abs stop))
                      (and stop (funcall stop k)))
              (return)))
          (let ((edge (if (> step 0) (route-out k) (route-in k))))
            (when edge
              (incf travelled (route-edge-length edge)))))))
    count))
