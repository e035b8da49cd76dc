#include "navcore/ecl.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "navcore/assert.h"
#include "navcore/engine_functions.h"
#include "navcore/env.h"
#include "navcore/lisp_runtime.h"
#include "navcore/platform_info.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/thread.h"

// Entry points of the Lisp modules compiled into the program (lisp/).
extern "C" void init_NAVCORE_LIB(cl_object);
extern "C" void init_PAIPROLOG(cl_object);
extern "C" void init_NAVCORE_NAV(cl_object);
extern "C" void init_COMPILED_KB(cl_object);

namespace navcore {

namespace {

// The run time could not be started or joined on the booting thread: the
// boot's guard turns this into a disabled router.
struct Boot_blew_up {};

uint64_t collector_total_bytes() { return GC_get_total_bytes(); }

std::atomic<Ecl::Allocation_counter> allocation_counter{&collector_total_bytes};
// The collector's total-allocation counter after the last collection, and
// the tick of that collection.
uint32_t total_after_last_gc = 0;
uint64_t last_gc_tick_ms = 0;
std::atomic<int> collection_count{0};

constexpr uint32_t gc_allocation_step = 0x100000;

// The compiled modules in the order the boot runs them. The library module
// installs the debugger hook, so it runs inside a catch-all frame; the ones
// after it run under the protect tag, each followed by a collection check.
struct Lisp_module {
    const char* name;
    void (*init)(cl_object);
    bool catch_all;
    const char* progress;
};
const Lisp_module lisp_modules[] = {
    {"NAVCORE_LIB", init_NAVCORE_LIB, true, "Ecl::boot(): p7"},
    {"PAIPROLOG", init_PAIPROLOG, false, "Ecl::boot(): p8"},
    {"NAVCORE_NAV", init_NAVCORE_NAV, false, "Ecl::boot(): p9"},
    {"COMPILED_KB", init_COMPILED_KB, false, "Ecl::boot(): p10"},
};

constexpr const char* library_file = "navcore-lib.lisp";

int current_priority_level() { return platform::get_thread_priority_level(platform::get_current_thread()); }

// Runs the boot at the caller's priority level and puts the thread's own
// level back on every way out.
class Priority_level_guard {
public:
    explicit Priority_level_guard(int level) : saved_(current_priority_level()) { set(level); }
    ~Priority_level_guard() { set(saved_); }
    Priority_level_guard(const Priority_level_guard&) = delete;
    Priority_level_guard& operator=(const Priority_level_guard&) = delete;

private:
    static void set(int level) { platform::set_thread_priority_level(platform::get_current_thread(), level); }
    int saved_;
};

void log_collector_state() {
    platform::log_printf("Ecl::boot(): gc h %dK, free %dK, total %dK", static_cast<int>(GC_get_heap_size() / 1024),
                         static_cast<int>(GC_get_free_bytes() / 1024), static_cast<int>(GC_get_total_bytes() / 1024));
}

cl_object find_package_symbol(const char* name, const char* package) {
    return cl_find_symbol(2, make_lisp_string(name), cl_find_package(make_lisp_string(package)));
}

// The program folder with slashes for the device path's backslashes.
String lisp_application_directory() {
    String dir = get_application_directory_string();
    for (char& c : dir)
        if (c == '\\') c = '/';
    return dir;
}

bool has_non_ascii(const String& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// What call_protected runs for Ecl::eval: read the first form of a string
// and evaluate it.
struct Eval_request {
    cl_object text;
    cl_object environment;
};

cl_object read_and_eval(void* arg) {
    auto* request = static_cast<Eval_request*>(arg);
    cl_object form = si_string_to_object(1, request->text);
    return si_eval_with_env(2, form, request->environment);
}

cl_object princ(void* arg) { return cl_princ_to_string(static_cast<cl_object>(arg)); }

}  // namespace

Ecl& Ecl::instance() {
    static Ecl ecl;
    return ecl;
}

Ecl::Ecl() : lock_("ecl") {}

void Ecl::set_allocation_counter(Allocation_counter counter) {
    allocation_counter.store(counter ? counter : &collector_total_bytes);
}

int Ecl::collections() { return collection_count.load(); }

void Ecl::ensure_booted(int level) {
    if (!Env_ref::get().routing_enabled) return;
    if (boot_pending_.exchange(false)) {
        boot_thread_id_.store(platform::current_thread_id());
        try {
            boot(level);
        } catch (const Boot_blew_up&) {
            platform::log_printf("Ecl::boot() blew up, disabling router");
            // Routing without its rules is not offered: this thread's view
            // of the engine has routing off from here on.
            Env_ref::get().routing_enabled = false;
            boot_failed_ = true;
        }
        return;
    }
    if (boot_thread_id_.load() != platform::current_thread_id())
        navcore_assertion_failed("boot_thread_id == GetCurrentThreadId()", __FILE__, __LINE__);
}

void Ecl::boot(int level) {
    if (!Env_ref::get().routing_enabled) return;
    Priority_level_guard priority(level);

    // The run time was started on the main thread; this thread joins it.
    if (!join_lisp_runtime()) {
        platform::log_printf("Ecl::boot(): the Lisp run time is not running (start_lisp_runtime)");
        throw Boot_blew_up{};
    }
    joined_ = true;
    platform::log_printf("Ecl::boot(): p0");
    platform::log_printf("Ecl::boot(): p1");
    GC_set_free_space_divisor(6);
    platform::log_printf("Ecl::boot(): p1a");
    platform::log_printf("Ecl::boot(): p1aa");
    platform::log_printf("Ecl::boot(): p1b");
    log_collector_state();
    gc(false);
    platform::log_printf("Ecl::boot(): p1c");
    GC_set_free_space_divisor(6);
    platform::log_printf("Ecl::boot(): p1d");

    // Division by zero, overflow and underflow give infinities and zeros
    // instead of errors; the traps are per thread and named one at a time.
    platform::log_printf("Ecl::boot(): p2");
    eval("(ext:trap-fpe 'division-by-zero nil)");
    eval("(ext:trap-fpe 'floating-point-overflow nil)");
    cl_object traps = eval("(ext:trap-fpe 'floating-point-underflow nil)");
    platform::log_printf("Ecl::boot(): fpe traps %lx",
                         ECL_FIXNUMP(traps) ? static_cast<unsigned long>(ecl_fixnum(traps)) : 0ul);
    platform::log_printf("Ecl::boot(): p3");

    platform::log_printf("Ecl::boot(): p4");
    protect_tag_ = eval("(intern \"NAVCORE-PROTECT-TAG\" (find-package \"CL-USER\"))");
    if (protect_tag_ == OBJNULL) protect_tag_ = ECL_NIL;

    cl_set(find_package_symbol("*LOAD-VERBOSE*", "COMMON-LISP"), ECL_NIL);
    cl_set(find_package_symbol("*PACKAGE*", "COMMON-LISP"), cl_find_package(make_lisp_string("SYSTEM")));
    eval("(push :wince *features*)");

    String dir = lisp_application_directory();
    platform::log_printf("Ecl::boot(): %s (%d)", get_application_directory_string().c_str(),
                         has_non_ascii(get_application_directory_string()) ? 1 : 0);
    eval("(si::pathname-translations \"SYS\")");
    platform::log_printf("Ecl::boot(): p4.2");
    eval("(si::pathname-translations \"SYS\")");
    eval("(si::pathname-translations \"SRC\")");
    platform::log_printf("Ecl::boot(): p4.3");
    // The folder goes into Lisp source escaped: a double quote in its name
    // must neither end the string nor add code.
    String escaped_dir = escape_lisp_string(dir);
    String translations = "(si::pathname-translations \"SRC\" '((\"**;*.*\" \"" + escaped_dir + "/**/*.*\")))";
    eval(translations.c_str());
    eval("(si::pathname-translations \"SRC\")");
    platform::log_printf("Ecl::boot(): p5");

    cl_set(find_package_symbol("*LOAD-VERBOSE*", "COMMON-LISP"), ECL_NIL);
    eval("(in-package :cl-user)");
    String set_directory = "(defparameter *application-directory* \"" + escaped_dir + "/\")";
    eval(set_directory.c_str());
    eval("(push :paiprolog *features*)");
    eval("(setq *print-circle* t)");

    register_engine_functions();
    platform::log_printf("Ecl::boot(): p6");
    log_collector_state();

    run_modules();
    // From here on what Lisp writes to its standard output (warnings, a
    // failed rule's report) reaches the engine log line by line.
    eval("(when (fboundp 'make-log-line-stream) (setq *standard-output* (make-log-line-stream)))");

    load_library_file();
    platform::log_printf("Ecl::boot(): p11");
    log_collector_state();
    booted_ = true;
}

void Ecl::run_modules() {
    cl_env_ptr env = ecl_process_env();
    // As `load` does for a file, the current package is put back after each
    // module: a module's in-package stays inside it.
    cl_object package_variable = find_package_symbol("*PACKAGE*", "COMMON-LISP");
    for (const Lisp_module& module : lisp_modules) {
        cl_object package = cl_symbol_value(package_variable);
        if (module.catch_all) {
            ECL_CATCH_ALL_BEGIN(env) {
                ecl_init_module(OBJNULL, module.init);
            }
            ECL_CATCH_ALL_END;
        } else {
            ECL_CATCH_BEGIN(env, protect_tag_) {
                ecl_init_module(OBJNULL, module.init);
            }
            ECL_CATCH_END;
            gc(false);
        }
        cl_set(package_variable, package);
        platform::log_printf("%s", module.progress);
        log_collector_state();
    }
}

void Ecl::load_library_file() {
    String form = "(translate-logical-pathname \"src:" + escape_lisp_string(library_file) + "\")";
    cl_object path = eval(form.c_str());
    if (path == ECL_NIL || path == OBJNULL) return;
    String native = princ_to_string(path);
    if (is_regular_file(native.c_str())) load(library_file);
}

cl_object Ecl::eval(const char* text) {
    ensure_booted(current_priority_level());
    if (!joined_) return ECL_NIL;
    Eval_request request{make_lisp_string(text ? text : ""), eval_environment_};
    if (protect_tag_ == ECL_NIL) {
        // Before the protect tag exists: the run time's own guarded
        // evaluation, for reading and evaluating alike (OBJNULL on error).
        cl_object read = cl_list(2, find_package_symbol("READ-FROM-STRING", "COMMON-LISP"), request.text);
        cl_object form = si_safe_eval(3, read, eval_environment_, OBJNULL);
        if (form == OBJNULL) return OBJNULL;
        return si_safe_eval(3, form, eval_environment_, OBJNULL);
    }
    return call_protected(read_and_eval, &request);
}

String Ecl::princ_to_string(cl_object x) {
    if (!joined_ || x == OBJNULL) return String();
    cl_object text = protect_tag_ == ECL_NIL ? cl_princ_to_string(x) : call_protected(princ, x);
    if (!ECL_STRINGP(text)) return String();
    String out = ecl_base_string_to_string(text);
    out.resize(std::strlen(out.c_str()));
    return out;
}

void Ecl::load(const char* name) {
    ensure_booted(current_priority_level());
    if (!joined_) return;
    String form = "(load \"src:" + escape_lisp_string(name ? name : "") + "\")";
    cl_object result = eval(form.c_str());
    platform::log_printf("Ecl::load(%s): %s", name ? name : "", princ_to_string(result).c_str());
}

void Ecl::gc(bool force) {
    ensure_booted(current_priority_level());
    if (!joined_) return;
    auto total = static_cast<uint32_t>(allocation_counter.load()());
    if (!force && static_cast<uint32_t>(total - total_after_last_gc) <= gc_allocation_step) return;
    platform::log_printf("Ecl::gc()");
    si_gc(1, ECL_T);
    last_gc_tick_ms = platform::tick_count_ms();
    total_after_last_gc = static_cast<uint32_t>(allocation_counter.load()());
    collection_count.fetch_add(1);
}

cl_object Ecl::call_protected(cl_object (*call)(void* arg), void* arg) {
    cl_env_ptr env = ecl_process_env();
    volatile cl_object result = ECL_NIL;
    volatile bool thrown = true;
    ECL_CATCH_BEGIN(env, protect_tag_) {
        result = call(arg);
        thrown = false;
    }
    ECL_CATCH_END;
    std::exception_ptr failure = std::move(failure_);
    failure_ = nullptr;
    if (!thrown) return result;  // a failure Lisp handled itself stays handled
    // An overflow moved the stack limit into the safety area.
    reset_lisp_stack_bounds();
    if (failure) std::rethrow_exception(failure);
    return ECL_NIL;
}

void navcore_ecl_abort_handler(const char* message) {
    const char* text = message ? message : "?";
    platform::log_printf("navcore_ecl_abort_handler(): %s", text);
    throw E_ecl_abort(text);
}

}  // namespace navcore
