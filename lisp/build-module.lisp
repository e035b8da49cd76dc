;;;; Compiles one Lisp module of the program into a static library.
;;;;
;;;;   ecl --norc --shell build-module.lisp -- OUTPUT INIT-NAME OBJECT-DIR SOURCE...
;;;;
;;;; Each source is compiled to an object file of its own (:system-p t), in
;;;; the order given, then the objects are bundled into libOUTPUT.a whose
;;;; entry point INIT-NAME runs the files' top-level forms in that order.
;;;; Any warning of the compiler that is a real error stops the build.
;;;; A SOURCE written @FILE is only loaded before the compilation: a module
;;;; built on another one (its package, its macros) loads that one first.
;;;; Such a module's own sources are also loaded as they are compiled, so
;;;; that each file is compiled knowing the special variables, records and
;;;; macros of the files before it.

(require 'cmp)

(defun module-arguments ()
  (let ((args (member "--" (ext:command-args) :test #'string=)))
    (unless (>= (length args) 5)
      (format *error-output* "usage: build-module.lisp -- OUTPUT INIT-NAME OBJECT-DIR SOURCE...~%")
      (ext:quit 2))
    (rest args)))

(defun build-module ()
  (destructuring-bind (output init-name object-dir &rest arguments) (module-arguments)
    (let* ((preloads (remove-if-not #'(lambda (a) (char= (char a 0) #\@)) arguments))
           (sources (remove-if #'(lambda (a) (char= (char a 0) #\@)) arguments))
           (objects
            (progn
              (dolist (file preloads)
                (load (subseq file 1) :external-format :utf-8))
            (loop for source in sources
                  for object = (merge-pathnames
                                (make-pathname :name (pathname-name source) :type "o")
                                (pathname (concatenate 'string object-dir "/")))
                  do (multiple-value-bind (file warnings-p failure-p)
                         (compile-file source :output-file object :system-p t :external-format :utf-8)
                       (declare (ignore warnings-p))
                       (when (or (null file) failure-p)
                         (format *error-output* "build-module: ~a does not compile~%" source)
                         (ext:quit 1))
                       (when preloads
                         (load source :external-format :utf-8)))
                  collect object))))
      (unless (c:build-static-library output :lisp-files objects :init-name init-name)
        (format *error-output* "build-module: cannot build ~a~%" output)
        (ext:quit 1)))))

(handler-case (build-module)
  (error (e)
    (format *error-output* "build-module: ~a~%" e)
    (ext:quit 1)))
(ext:quit 0)
