#include <cinttypes>
#include <cstdio>

#include "navcore/assert.h"
#include "navcore/ecl.h"
#include "platform/thread.h"

namespace navcore {

cl_object Ecl::find_symbol(const char* name) {
    ensure_booted(platform::get_thread_priority_level(platform::get_current_thread()));
    // A run time that never booted on this thread has no packages to ask.
    if (!booted_) navcore_assertion_failed("Ecl::booted()", __FILE__, __LINE__);
    cl_object symbol = cl_find_symbol(1, make_lisp_string(name ? name : ""));
    if (symbol == ECL_NIL) navcore_assertion_failed("symbol != Cnil", __FILE__, __LINE__);
    return symbol;
}

namespace {

// Whether `symbol` is what a lookup of its own name in the current package
// gives: a package holds at most one present symbol of a name.
bool present_in_current_package(cl_object symbol) {
    return symbol != nullptr && symbol != ECL_NIL && ecl_symbol_package(symbol) == ecl_current_package();
}

}  // namespace

cl_object Ecl::find_symbol(const char* name, cl_object& kept) {
    if (booted_ && present_in_current_package(kept)) return kept;
    kept = nullptr;
    kept = find_symbol(name);
    return kept;
}

cl_object Ecl::intern_symbol(const char* name, cl_object& kept) {
    ensure_booted(platform::get_thread_priority_level(platform::get_current_thread()));
    if (!joined_) return ECL_NIL;
    if (present_in_current_package(kept)) return kept;
    kept = cl_intern(1, make_lisp_string(name ? name : ""));
    return kept;
}

cl_object Ecl::int64_to_string(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return make_lisp_string(text);
}

}  // namespace navcore
