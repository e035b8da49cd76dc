/*
 * Reads JSON values into property fields with loose typing. Null becomes zero, false or empty,
 * booleans count as 0 or 1, and missing members and out-of-range array elements read as null.
 * Numbers are range-checked, and each failure throws E_fail with a message naming the key and the
 * problem. Images are read from width, height and base64 pixel data.
 */
#include "props_json.h"

#include <cmath>
#include <limits>

#include "navcore/base64.h"
#include "navcore/errors.h"

namespace navcore::props_json {
namespace {

[[noreturn]] void fail(const char* key, const char* problem) {
    throw E_fail(string_printf("\"%s\": %s", key, problem));
}

const Json::Value& null_value() {
    static const Json::Value null;
    return null;
}

// Truncated toward zero; fails beyond the 64-bit signed range.
int64_t to_int64(const Json::Value& v, const char* key) {
    switch (v.type()) {
    case Json::nullValue: return 0;
    case Json::booleanValue: return v.asBool() ? 1 : 0;
    case Json::intValue: return v.asInt64();
    case Json::uintValue:
        if (v.asUInt64() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            fail(key, "a number beyond the integer range");
        return static_cast<int64_t>(v.asUInt64());
    case Json::realValue: {
        // Truncation happens before the range check, so -1.9 gives -1, 9.2e18 passes and 9.3e18
        // fails.
        double d = std::trunc(v.asDouble());
        // 2^63 is exact as a double; anything at or above it does not fit.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) fail(key, "a number beyond the integer range");
        return static_cast<int64_t>(d);
    }
    default: fail(key, "a text or a container where a number is expected");
    }
}

uint32_t to_uint32(const Json::Value& v, const char* key) {
    int64_t n;
    // Unsigned values are checked directly; everything else goes through to_int64. So 4294967296
    // and -1 both fail, and 3.7 gives 3.
    if (v.type() == Json::uintValue) {
        if (v.asUInt64() > std::numeric_limits<uint32_t>::max()) fail(key, "a number beyond the unsigned 32-bit range");
        return static_cast<uint32_t>(v.asUInt64());
    }
    n = to_int64(v, key);
    if (n < 0 || n > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
        fail(key, "a number outside the unsigned 32-bit range");
    return static_cast<uint32_t>(n);
}

double to_double(const Json::Value& v, const char* key) {
    switch (v.type()) {
    case Json::nullValue: return 0.0;
    case Json::booleanValue: return v.asBool() ? 1.0 : 0.0;
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: return v.asDouble();
    default: fail(key, "a text or a container where a number is expected");
    }
}

}  // namespace

const Json::Value& element(const Json::Value& v, unsigned i, const char* what) {
    // Reading past the end of an array gives null, which the converters turn into 0, false or an
    // empty text.
    if (v.isArray()) return i < v.size() ? v[i] : null_value();
    if (v.isNull() || v.isObject()) return null_value();
    fail(what, "a number, text or boolean where an array is expected");
}

unsigned count(const Json::Value& v, const char* what) {
    // An object counts its members.
    if (v.isArray() || v.isObject()) return v.size();
    if (v.isNull()) return 0;
    fail(what, "a number, text or boolean where an array is expected");
}

const Json::Value& member(const Json::Value& v, const char* key, const char* what) {
    if (v.isObject()) {
        const Json::Value* found = v.find(key, key + std::char_traits<char>::length(key));
        return found ? *found : null_value();
    }
    if (v.isNull()) return null_value();
    fail(what, "an array, number, text or boolean where an object is expected");
}

void convert(const Json::Value& v, int32_t& out, const char* key) {
    // Wraps to 32 bits instead of failing: 4294967295 gives -1, and 4294967296 gives 0.
    out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(to_int64(v, key))));
}

void convert(const Json::Value& v, float& out, const char* key) { out = static_cast<float>(to_double(v, key)); }

// Every JSON type converts here. Non-empty text, non-empty containers and nonzero numbers are
// true, so the text "false" is true.
void convert(const Json::Value& v, bool& out, const char* key) {
    (void)key;
    switch (v.type()) {
    case Json::nullValue: out = false; break;
    case Json::booleanValue: out = v.asBool(); break;
    case Json::intValue: out = v.asInt64() != 0; break;
    case Json::uintValue: out = v.asUInt64() != 0; break;
    case Json::realValue: out = v.asDouble() != 0.0; break;
    case Json::stringValue: out = !v.asString().empty(); break;
    case Json::arrayValue:
    case Json::objectValue: out = v.size() != 0; break;
    }
}

void convert(const Json::Value& v, String& out, const char* key) {
    switch (v.type()) {
    case Json::nullValue: out.clear(); break;
    // Booleans become the words "true" and "false", but numbers are rejected.
    case Json::booleanValue: out = v.asBool() ? "true" : "false"; break;
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        v.getString(&begin, &end);
        out.assign(begin, end);
        break;
    }
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: fail(key, "a number where a text is expected");
    default: fail(key, "a container where a text is expected");
    }
}

void convert(const Json::Value& v, String_list& out, const char* key) {
    if (v.isObject()) {
        // An object gives one empty text per member; any other non-array, including null, gives an
        // empty list.
        out.assign(v.size(), String());
        return;
    }
    if (!v.isArray()) {
        out.clear();
        return;
    }
    out.resize(v.size());
    // Each element goes through the text conversion, so a number inside the array fails under the
    // list's key.
    for (unsigned i = 0; i < v.size(); ++i) convert(v[i], out[i], key);
}

void convert(const Json::Value& v, Number_pair& out, const char* key) {
    // Missing elements read as 0, so [5] gives (5, 0).
    out.first = static_cast<float>(to_double(element(v, 0, key), key));
    out.second = static_cast<float>(to_double(element(v, 1, key), key));
}

void convert(const Json::Value& v, Rgba_colour& out, const char* key) {
    uint8_t* channels[] = {&out.r, &out.g, &out.b, &out.a};
    // Each channel keeps its low 8 bits after the 32-bit range check, so 300 gives 44; a missing
    // channel is 0.
    for (unsigned i = 0; i < 4; ++i) *channels[i] = static_cast<uint8_t>(to_uint32(element(v, i, key), key) & 0xff);
}

void convert(const Json::Value& v, Rgba_img& out, const char* key) {
    // Cleared first, so a type or size failure leaves an empty image.
    out.clear();
    if (!v.isObject() && !v.isNull()) fail(key, "an image must be an object with \"width\", \"height\" and \"data\"");
    String data;
    convert(member(v, "data", key), data, key);
    uint32_t height = to_uint32(member(v, "height", key), key);
    uint32_t width = to_uint32(member(v, "width", key), key);
    // The size check comes before assign, so an oversized image is never allocated; null gives a 0
    // x 0 image.
    if (width > static_cast<uint32_t>(Rgba_img::max_side) || height > static_cast<uint32_t>(Rgba_img::max_side))
        throw E_fail(string_printf("\"%s\": an image of %u x %u pixels is larger than %d x %d", key, width, height,
                                   Rgba_img::max_side, Rgba_img::max_side));
    out.assign(static_cast<int32_t>(width), static_cast<int32_t>(height));
    base64_decode(std::string_view(data.data(), data.size()), out.bytes(), out.byte_count());
}

}  // namespace navcore::props_json
