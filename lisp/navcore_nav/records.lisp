;;;; The records of the message engine. Every record is defined with an
;;;; empty accessor prefix: each accessor is the bare slot name.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "CL-USER")

(defstruct (db-object (:conc-name nil))
  (db-tid '(0 . 0)))

(defstruct (point (:conc-name nil) (:include db-object))
  lat lon)

;;; One road of the route at a key point, as route guidance describes it.
(defstruct (route-edge (:conc-name nil) (:include db-object))
  official-name official-name-tid voice-clip-name layer route-edge-length
  heading-from heading-to in-bifurcation-p out-bifurcation-p fow
  manoeuvre-p through-route-p roundabout-p special-traffic-figure-p)

;;; One manoeuvre place of the route: its position in *key-points*, the
;;; route's edges into and out of it, the other edges leaving it, the
;;; manoeuvre the rules chose with its messages in display order, the last
;;; rule pass completed on it and the rules that fired.
(defstruct (key-point (:conc-name nil))
  index route-in route-out others-out manoeuvre key-point-messages
  (pass-done -1) key-point-type matched-rules dependencies)

;;; Before the owner is evaluated in pass required-before-pass or later,
;;; the key point dependent-key-point-index must have completed pass
;;; required-dependent-pass.
(defstruct (dependency (:conc-name nil))
  required-before-pass required-dependent-pass dependent-key-point-index)

;;; Its predicate has another name: MANOEUVRE-P is the route edge's flag,
;;; which the manoeuvre rules read.
(defstruct (manoeuvre (:conc-name nil) (:predicate manoeuvre-record-p))
  name priority messages next-manoeuvre next-manoeuvre-distance
  standalone-current standalone-next)

;;; MAKE-MESSAGE builds a message from a message template; the
;;; record's own constructor has another name.
(defstruct (message (:conc-name nil) (:constructor make-message-record))
  message-manoeuvre message-priority base-speed base-distance grow-k off-distance
  lang items (message-state :pending) next-manoeuvre-only speed-range
  (process-items-p t))

(defstruct (voice-message (:conc-name nil) (:include message))
  clip-names static-clip-names message-length)

(defstruct (image-message (:conc-name nil) (:include message))
  images)

(defstruct (text-message (:conc-name nil) (:include message))
  (text "") (edge-tid "0"))

(defstruct (control-message (:conc-name nil) (:include message)))

(defstruct (image-message-image (:conc-name nil))
  blink-p (resource-id ban_empty) (opacity *default-image-message-opacity*)
  (image-distance 0.0) (image-text "") next-manoeuvre-distance-copy)

;;; The arrow of the route or point direction that an image message shows
;;; in front of its banners; it is made again at every showing.
(defstruct (direction-arrow-image (:conc-name nil) (:include image-message-image)))

;;; Display order of the message classes: the higher rank first.
(setf (get 'voice-message 'message-class-rank) 1
      (get 'image-message 'message-class-rank) 2
      (get 'text-message 'message-class-rank) 3
      (get 'control-message 'message-class-rank) 4)
