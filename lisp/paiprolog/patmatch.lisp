;;;; The pattern matcher: matches a pattern with variables, segment
;;;; variables and tests against an input and answers a binding list.
;;;;
;;;; Patterns are extended through two tables on symbol property lists:
;;;; SINGLE-MATCH (a pattern (?is var pred) matches one input) and
;;;; SEGMENT-MATCH (a pattern ((?* var) . rest) matches a run of input
;;;; elements). Abbreviations expand to patterns.

(eval-when (:compile-toplevel :load-toplevel :execute)
  (proclaim '(optimize (speed 3) (space 0) (safety 0) (debug 0))))

(in-package "PAIPROLOG")

(setf (get '?is 'single-match) 'match-is)
(setf (get '?or 'single-match) 'match-or)
(setf (get '?and 'single-match) 'match-and)
(setf (get '?not 'single-match) 'match-not)

(setf (get '?* 'segment-match) 'segment-match)
(setf (get '?+ 'segment-match) 'segment-match+)
(setf (get '?? 'segment-match) 'segment-match?)
(setf (get '?if 'segment-match) 'match-if)

(defun segment-match-fn (x)
  (when (symbolp x) (get x 'segment-match)))

(defun single-match-fn (x)
  (when (symbolp x) (get x 'single-match)))

(defun segment-pattern-p (pattern)
  "PATTERN is ((?* var) . rest) or another segment form."
  (and (consp pattern) (consp (first pattern))
       (segment-match-fn (first (first pattern)))))

(defun single-pattern-p (pattern)
  "PATTERN is (?is var pred), (?or ...) or another single form."
  (and (consp pattern)
       (single-match-fn (first pattern))))

(defun pat-match (pattern input &optional (bindings no-bindings))
  "The bindings under which PATTERN matches INPUT, or FAIL."
  (cond ((eq bindings fail) fail)
        ((variable-p pattern)
         (match-variable pattern input bindings))
        ((eql pattern input) bindings)
        ((segment-pattern-p pattern)
         (funcall (segment-match-fn (first (first pattern))) pattern input bindings))
        ((single-pattern-p pattern)
         (funcall (single-match-fn (first pattern)) (rest pattern) input bindings))
        ((and (consp pattern) (consp input))
         (pat-match (rest pattern) (rest input)
                    (pat-match (first pattern) (first input) bindings)))
        (t fail)))

(defun match-is (var-and-pred input bindings)
  "(?is var pred): VAR takes INPUT, and PRED holds for INPUT."
  (let* ((var (first var-and-pred))
         (pred (second var-and-pred))
         (new-bindings (pat-match var input bindings)))
    (if (or (eq new-bindings fail)
            (not (funcall pred input)))
        fail
        new-bindings)))

(defun match-and (patterns input bindings)
  "Every one of PATTERNS matches INPUT, in turn."
  (cond ((eq bindings fail) fail)
        ((null patterns) bindings)
        (t (match-and (rest patterns) input
                      (pat-match (first patterns) input bindings)))))

(defun match-or (patterns input bindings)
  "The first of PATTERNS that matches INPUT."
  (if (null patterns)
      fail
      (let ((new-bindings (pat-match (first patterns) input bindings)))
        (if (eq new-bindings fail)
            (match-or (rest patterns) input bindings)
            new-bindings))))

(defun match-not (patterns input bindings)
  "None of PATTERNS matches INPUT; binds nothing."
  (if (match-or patterns input bindings)
      fail
      bindings))

(defun first-match-pos (pat1 input start)
  "Where in INPUT, from START, the element after a segment could begin."
  (cond ((and (atom pat1) (not (variable-p pat1)))
         (position pat1 input :start start :test #'equal))
        ((<= start (length input)) start)
        (t nil)))

(defun segment-match (pattern input bindings &optional (start 0))
  "((?* var) . pat): VAR takes the shortest run of INPUT (from START
elements on) after which PAT matches the rest."
  (let ((var (second (first pattern)))
        (pat (rest pattern)))
    (if (null pat)
        (match-variable var input bindings)
        (let ((pos (first-match-pos (first pat) input start)))
          (if (null pos)
              fail
              (let ((b2 (pat-match pat (subseq input pos)
                                   (match-variable var (subseq input 0 pos) bindings))))
                (if (eq b2 fail)
                    (segment-match pattern input bindings (+ pos 1))
                    b2)))))))

(defun segment-match+ (pattern input bindings)
  "((?+ var) . pat): a segment of at least one element."
  (segment-match pattern input bindings 1))

(defun segment-match? (pattern input bindings)
  "((?? var) . pat): zero or one element."
  (let ((var (second (first pattern)))
        (pat (rest pattern)))
    (or (pat-match (cons var pat) input bindings)
        (pat-match pat input bindings))))

(defun match-if (pattern input bindings)
  "((?if code) . rest): CODE, run with the pattern variables bound to their
values as special variables, is true, and REST matches INPUT."
  ;; Only the variables are bound: the (T . T) of an empty binding list
  ;; names a constant.
  (let ((pairs (remove-if-not #'variable-p bindings :key #'binding-var)))
    (and (progv (mapcar #'binding-var pairs)
             (mapcar #'binding-val pairs)
           (eval (second (first pattern))))
         (pat-match (rest pattern) input bindings))))

(defun pat-match-abbrev (symbol expansion)
  "Let SYMBOL stand for the pattern EXPANSION."
  (setf (get symbol 'expand-pat-match-abbrev)
        (expand-pat-match-abbrev expansion)))

(defun expand-pat-match-abbrev (pat)
  "PAT with every abbreviation replaced by its pattern."
  (cond ((and (symbolp pat) (get pat 'expand-pat-match-abbrev)))
        ((atom pat) pat)
        (t (cons (expand-pat-match-abbrev (first pat))
                 (expand-pat-match-abbrev (rest pat))))))

(defun rule-based-translator (input rules &key (matcher 'pat-match)
                              (rule-if #'first) (rule-then #'rest) (action #'sublis))
  "ACTION applied to the bindings and the consequent of the first of RULES
whose condition matches INPUT; NIL when none does."
  (dolist (rule rules nil)
    (let ((result (funcall matcher (funcall rule-if rule) input)))
      (unless (eq result fail)
        (return (funcall action result (funcall rule-then rule)))))))
