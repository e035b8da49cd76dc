/*
 * Wraps the embedded Lisp run time for guidance code. Symbols are looked up lazily and cached, and
 * symbol values are read with an unbound check. Numbers are turned into 32-bit ints, with a log
 * line on failure. Funcalls of zero to two arguments run through Ecl::call_protected. Whether a
 * call finished is told by a flag that the callback sets only after cl_funcall returns; a
 * non-local exit leaves it false, and the value is then dropped for NIL.
 */
#include "guidance_lisp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "navcore/ecl.h"
#include "platform/log.h"

namespace navcore {
namespace {

// The arguments and outcome passed through the void* of call_protected; completed stays false
// unless the funcall returns normally.
struct Call_frame {
    cl_object function;
    int arguments;
    cl_object a, b;
    bool completed;
};

// Runs inside the catch frame: nothing here has a destructor.
cl_object call_in_frame(void* arg) {
    auto* frame = static_cast<Call_frame*>(arg);
    cl_object result = ECL_NIL;
    // Any count other than 0 or 1 takes the two-argument form; the public overloads pass only 0, 1
    // or 2.
    switch (frame->arguments) {
        case 0: result = cl_funcall(1, frame->function); break;
        case 1: result = cl_funcall(2, frame->function, frame->a); break;
        default: result = cl_funcall(3, frame->function, frame->a, frame->b); break;
    }
    // Reached only when cl_funcall returns, so a throw out of the call leaves the flag false.
    frame->completed = true;
    return result;
}

Lisp_call call(cl_object function, int arguments, cl_object a, cl_object b) {
    Call_frame frame{function, arguments, a, b, false};
    cl_object value = Ecl::instance().call_protected(call_in_frame, &frame);
    // Whatever call_protected returned for an interrupted call is replaced by NIL.
    return {frame.completed, frame.completed ? value : ECL_NIL};
}

}  // namespace

cl_object Lisp_symbol::get() {
    // Only a non-null lookup result stays cached; a null one is looked up again on the next get.
    if (!cached) cached = Ecl::instance().find_symbol(name);
    return cached;
}

cl_object lisp_value(cl_object symbol) {
    // Checking boundp first reports an unbound symbol as OBJNULL, where cl_symbol_value would
    // signal an error.
    if (cl_boundp(symbol) == ECL_NIL) return OBJNULL;
    return cl_symbol_value(symbol);
}

void set_lisp_value(cl_object symbol, cl_object value) { cl_set(symbol, value); }

bool lisp_to_int(cl_object value, const char* what, int32_t& out) {
    if (value != OBJNULL && ECL_FIXNUMP(value)) {
        const cl_fixnum v = ecl_fixnum(value);
        // Out-of-range fixnums saturate: where cl_fixnum is wider than 32 bits, 3000000000 gives
        // 2147483647.
        out = int32_t(std::clamp<cl_fixnum>(v, INT32_MIN, INT32_MAX));
        return true;
    }
    if (value != OBJNULL && cl_realp(value) != ECL_NIL) {
        // Any other real goes through a double and is truncated toward zero: 2.7 gives 2 and -2.7
        // gives -2. A NaN is refused, and infinities clamp to the 32-bit limits.
        const double d = std::trunc(ecl_to_double(value));
        if (std::isnan(d)) {
            platform::log_printf("%s: not a number, kept %d", what, out);
            return false;
        }
        out = int32_t(std::clamp(d, double(INT32_MIN), double(INT32_MAX)));
        return true;
    }
    // On failure `out` is left as it was, and that kept value is what the log shows.
    platform::log_printf("%s: %s is no number, kept %d", what,
                         value == OBJNULL ? "an unbound value" : Ecl::instance().princ_to_string(value).c_str(), out);
    return false;
}

bool read_lisp_int(Lisp_symbol& symbol, int32_t& out) { return lisp_to_int(lisp_value(symbol.get()), symbol.name, out); }

Lisp_call call_lisp(cl_object function) { return call(function, 0, ECL_NIL, ECL_NIL); }
Lisp_call call_lisp(cl_object function, cl_object a) { return call(function, 1, a, ECL_NIL); }
Lisp_call call_lisp(cl_object function, cl_object a, cl_object b) { return call(function, 2, a, b); }

}  // namespace navcore
