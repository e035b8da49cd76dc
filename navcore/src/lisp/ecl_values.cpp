// Conversions between Lisp values and engine values.
#include <utf8.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "navcore/assert.h"
#include "navcore/ecl.h"

namespace navcore {

namespace {

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

// The collector hands out boxed floats on 8-byte boundaries, while the
// object union (with its long double member) promises 16: the header and
// the value are copied out of the object's bytes instead of read through
// the union, which the sanitizer's alignment check refuses.
float ecl_number_to_float(cl_object x) {
    NAVCORE_ASSERT(x != OBJNULL && x != Cnil);
    if (ECL_FIXNUMP(x)) return static_cast<float>(ecl_fixnum(x));
    const int immediate = ECL_IMMEDIATE(x);
    int8_t type = 0;
    if (!immediate) std::memcpy(&type, reinterpret_cast<const char*>(x) + offsetof(ecl_doublefloat, t), 1);
    switch (immediate ? cl_type(immediate) : cl_type(type)) {
    case t_singlefloat: {
        float value;
        std::memcpy(&value, reinterpret_cast<const char*>(x) + offsetof(ecl_singlefloat, SFVAL), sizeof value);
        return value;
    }
    case t_doublefloat: {
        double value;
        std::memcpy(&value, reinterpret_cast<const char*>(x) + offsetof(ecl_doublefloat, DFVAL), sizeof value);
        return static_cast<float>(value);
    }
    default: NAVCORE_ASSERT(false);
    }
    return 0;
}

String ecl_base_string_to_string(cl_object x) {
    NAVCORE_ASSERT(x != OBJNULL && x != Cnil);
    if (ECL_BASE_STRING_P(x))
        return String(reinterpret_cast<const char*>(x->base_string.self), x->base_string.fillp);
    if (!ECL_STRINGP(x)) navcore_assertion_failed("x->base_string.t == t_base_string", __FILE__, __LINE__);
    String out;
    auto sink = std::back_inserter(out);
    for (cl_index i = 0; i < x->string.fillp; ++i) {
        auto c = static_cast<uint32_t>(x->string.self[i]);
        if (!utf8::internal::is_code_point_valid(c)) c = 0xFFFD;
        sink = utf8::append(c, sink);
    }
    return out;
}

String escape_lisp_string(std::string_view text) {
    String out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

cl_object make_lisp_string(std::string_view utf8) {
    if (is_ascii(utf8)) return ecl_make_simple_base_string(utf8.data(), static_cast<cl_fixnum>(utf8.size()));
    std::string valid;
    utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(valid));
    std::u32string code_points = utf8::utf8to32(valid);
    cl_object s = ecl_alloc_simple_extended_string(code_points.size());
    for (size_t i = 0; i < code_points.size(); ++i) ecl_char_set(s, i, static_cast<ecl_character>(code_points[i]));
    return s;
}

}  // namespace navcore
