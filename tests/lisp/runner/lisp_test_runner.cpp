// Runs Lisp test files on the booted run time, as the program boots it:
// the run time started on the main thread, the boot and every evaluation on
// a Lisp thread of its own, the compiled modules linked in.
//
//   lisp_test_runner HARNESS FILE...
//
// Loads the harness and then each file, prints every failed check and
// exits with 1 when a check failed or something could not be loaded.
#include <cstdio>
#include <string>
#include <vector>

#include "navcore/ecl.h"
#include "navcore/lisp_runtime.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace {

struct Run {
    std::vector<std::string> files;
    int exit_code = 1;
};

// Loads a file by its full path; false when the load ended in an error.
bool load_file(navcore::Ecl& ecl, const std::string& path) {
    std::string form = "(load \"" + std::string(navcore::escape_lisp_string(path).c_str()) + "\")";
    cl_object result = ecl.eval(form.c_str());
    if (result != ECL_NIL && result != OBJNULL) return true;
    std::printf("FAIL loading %s\n", path.c_str());
    return false;
}

int run_files(void* arg) {
    auto* run = static_cast<Run*>(arg);
    navcore::Ecl& ecl = navcore::Ecl::instance();
    ecl.ensure_booted(0);
    if (!ecl.booted()) {
        std::printf("FAIL the Lisp run time did not boot\n");
        return 0;
    }
    // The program sends Lisp's standard output to the engine log; the test
    // files report on the console.
    ecl.eval("(setq *standard-output* (make-synonym-stream '*terminal-io*))");
    bool loaded = true;
    for (const std::string& file : run->files) loaded = load_file(ecl, file) && loaded;
    cl_object failures = ecl.eval("(test-summary)");
    run->exit_code = loaded && failures == ecl_make_fixnum(0) ? 0 : 1;
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lisp_test_runner HARNESS FILE...\n");
        return 2;
    }
    Run run;
    run.files.assign(argv + 1, argv + argc);
    if (!navcore::start_lisp_runtime()) return 1;
    platform::Handle thread =
        platform::thread_create(&run_files, &run, "lisp-tests", navcore::lisp_thread_stack_size, false);
    if (!thread) return 1;
    platform::wait_forever(thread);
    platform::close_handle(thread);
    return run.exit_code;
}
