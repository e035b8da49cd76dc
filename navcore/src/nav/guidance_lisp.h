#pragma once
// What guidance needs to talk to its rules: symbols looked up once per
// process, numbers read with a type check, and calls into Lisp that tell a
// completed call from one that a throw to the protect tag ended. Only on
// the thread that booted the run time.
#include <cstdint>

#include <ecl/ecl.h>

namespace navcore {

// A symbol of the current package, found on first use and kept; a missing
// one fails "symbol != Cnil".
struct Lisp_symbol {
    const char* name;
    cl_object cached = nullptr;
    cl_object get();
};

// The value of a symbol; OBJNULL when it is unbound.
cl_object lisp_value(cl_object symbol);
void set_lisp_value(cl_object symbol, cl_object value);

// A fixnum as it is, another real truncated toward zero (clamped to 32
// bits); false, logged with `what`, for anything else.
bool lisp_to_int(cl_object value, const char* what, int32_t& out);
// The value of the symbol read that way; `out` unchanged when it is no
// number.
bool read_lisp_int(Lisp_symbol& symbol, int32_t& out);

struct Lisp_call {
    bool completed = false;  // false: a throw to the protect tag ended it
    cl_object value = ECL_NIL;
};
// (function args...) inside a protect frame; an engine function's failure
// inside is rethrown.
Lisp_call call_lisp(cl_object function);
Lisp_call call_lisp(cl_object function, cl_object a);
Lisp_call call_lisp(cl_object function, cl_object a, cl_object b);

}  // namespace navcore
