#pragma once
// The engine's one doorway into the Lisp run time: the process-wide holder
// Ecl boots the run time on first use, binds it to the booting thread,
// evaluates forms, loads source files, triggers collections, and turns
// failures into engine exceptions or a disabled router.
//
// Strings: the run time has Unicode; literals and (format nil ...) results
// are character strings. Wherever the engine reads a Lisp string it takes
// base and character strings alike and gives UTF-8; strings it hands to
// Lisp are base strings when pure ASCII, character strings otherwise.
//
// Errors never cross the boundary unmanaged. An engine function called from
// Lisp that fails keeps its exception, lets its C++ objects end and signals
// a Lisp error; the debugger hook logs it and throws to the protect tag;
// call_protected, the frame every engine call into Lisp runs in, then
// rethrows the kept exception to the engine caller. Nothing with a
// destructor may live between that frame and the Lisp code.
#include <atomic>
#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>

#include <ecl/ecl.h>

#include "navcore/engine_string.h"
#include "navcore/named_mutex.h"

namespace navcore {

class Ecl {
public:
    static Ecl& instance();

    // Boots on the first call (unless routing is disabled in the calling
    // thread's environment); later calls check that they come from the boot
    // thread. `level` is the thread priority level the boot runs at.
    void ensure_booted(int level);
    // Reads the first form of `text` (UTF-8) and evaluates it; NIL when a
    // Lisp error ended it (OBJNULL during the boot, before the protect tag
    // exists); an engine function's failure inside it is rethrown.
    cl_object eval(const char* text);
    // The printed form of `x` without escapes, as UTF-8, up to its first
    // NUL ("" for OBJNULL).
    String princ_to_string(cl_object x);
    // Loads a Lisp source file from the logical host SRC (the program
    // folder) and logs the result.
    void load(const char* name);
    // The symbol `name` of the current package; the run time must have
    // booted (on this thread): fails "symbol != Cnil" when there is none.
    cl_object find_symbol(const char* name);
    // find_symbol that first tries `kept`, the symbol found last time: it
    // answers for `name` as long as it is still present in the current
    // package (a symbol uninterned or a package changed since is looked up
    // afresh, and `kept` becomes what was found).
    cl_object find_symbol(const char* name, cl_object& kept);
    // The symbol `name` of the current package, interned there when absent
    // (as the reader does); `kept` as for find_symbol. NIL where eval would
    // do nothing (no run time on this thread).
    cl_object intern_symbol(const char* name, cl_object& kept);
    // The decimal text of `value` as a Lisp base string.
    static cl_object int64_to_string(int64_t value);
    // Collects when forced or when more than 1 MiB was allocated since the
    // last collection.
    void gc(bool force);

    // Runs call(arg) inside a catch frame on the protect tag. A throw to the
    // tag gives NIL; when an engine function failed on the way, its
    // exception is rethrown here. call must not leave C++ objects with
    // destructors on the stack when Lisp exits non-locally through it.
    cl_object call_protected(cl_object (*call)(void* arg), void* arg);
    // Engine functions for Lisp keep their failure here before they signal
    // the Lisp error that takes control back to call_protected.
    void keep_failure(std::exception_ptr failure) { failure_ = std::move(failure); }
    std::exception_ptr kept_failure() const { return failure_; }

    bool booted() const { return booted_; }
    bool boot_failed() const { return boot_failed_; }
    cl_object protect_tag() const { return protect_tag_; }
    long boot_thread_id() const { return boot_thread_id_.load(); }

    // The collector's total-allocation counter; tests inject their own.
    using Allocation_counter = uint64_t (*)();
    static void set_allocation_counter(Allocation_counter counter);
    // Collections run by gc() so far.
    static int collections();

private:
    Ecl();
    Ecl(const Ecl&) = delete;
    Ecl& operator=(const Ecl&) = delete;

    void boot(int level);
    void run_modules();
    void load_library_file();
    cl_object eval_form(cl_object form);

    cl_object eval_environment_ = ECL_NIL;
    cl_object protect_tag_ = ECL_NIL;
    std::atomic<bool> boot_pending_{true};
    bool boot_failed_ = false;
    bool booted_ = false;
    // Set once the boot thread has joined the run time; Lisp is only
    // touched after that.
    bool joined_ = false;
    std::atomic<long> boot_thread_id_{0};
    Named_mutex lock_;
    std::exception_ptr failure_;
};

// A fixnum, single-float or double-float as a float (double-floats
// narrowed); NIL fails "x != OBJNULL && x != Cnil", other types "false".
float ecl_number_to_float(cl_object x);
// The text of a base string (bytes up to the fill pointer) or a character
// string (as UTF-8); NIL fails "x != OBJNULL && x != Cnil", other types
// "x->base_string.t == t_base_string".
String ecl_base_string_to_string(cl_object x);
// `text` with a backslash before every backslash and double quote, for use
// inside a Lisp string literal.
String escape_lisp_string(std::string_view text);
// A Lisp string holding `utf8` (malformed sequences become U+FFFD): a base
// string when pure ASCII, else a character string.
cl_object make_lisp_string(std::string_view utf8);

// The run time's abort handler: logs and throws E_ecl_abort with the
// message ("?" for none). This ECL has no hook to install it in.
[[noreturn]] void navcore_ecl_abort_handler(const char* message);

// Runs `body` for an engine function called from Lisp: a C++ exception is
// kept (Ecl::keep_failure) and, once the handler is left, signalled as a
// Lisp error naming `function`.
template <class Body>
cl_object run_engine_function(const char* function, Body&& body);

[[noreturn]] void signal_engine_function_failure(const char* function);

template <class Body>
cl_object run_engine_function(const char* function, Body&& body) {
    cl_object result = ECL_NIL;
    bool failed = false;
    try {
        result = body();
    } catch (...) {
        Ecl::instance().keep_failure(std::current_exception());
        failed = true;
    }
    // Outside the handler: the exception object and everything the body
    // made are gone before Lisp unwinds through this frame.
    if (failed) signal_engine_function_failure(function);
    return result;
}

}  // namespace navcore
