;;;; The Prolog engine's package and its switches.
;;;;
;;;; The guidance rules are Prolog clauses compiled into Lisp functions;
;;;; everything of the engine lives in PAIPROLOG. The package shadows three
;;;; names of CL that the engine defines as functions of its own, so code in
;;;; it writes CL:IGNORE, CL:SYMBOL and CL:DEBUG where it means CL's.
;;;;
;;;; Every file of the module starts with the same proclamation: compiled
;;;; clause code runs unchecked, so callers pass well-typed arguments.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(defpackage "PAIPROLOG"
  (:use "COMMON-LISP")
  (:shadow "IGNORE" "SYMBOL" "DEBUG")
  ;; "clear-db" in lower case on purpose: the exported name is that string.
  (:export "?-" "<-" "clear-db"))

(in-package "PAIPROLOG")

;;; A stream: every predicate compiled is also written to it as Lisp source.
(defvar *compiled-prolog-output* nil)

;;; Parameter names of compiled predicates are interned symbols (so that
;;; written code reads back as the same code) instead of fresh ones.
(defvar *intern-?-symbols* nil)

;;; Compiled predicate definitions also go through the native compiler;
;;; otherwise they are only evaluated.
(defvar *enable-compilation* nil)
