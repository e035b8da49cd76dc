/*
 * Builds the message text of engine error objects as a tag derived from the type name, the message
 * and the code, plus the C library's text for any non-zero code. The code reaches strerror_r
 * through an overload pair, so either library shape compiles. E_store_db_error passes its own type
 * name to the mixin and keeps the database path and reason beside the text.
 */
#include "navcore/errors.h"

#include <cstdio>
#include <cstring>

namespace navcore {
namespace {

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] const char* pick_error_text(const char* gnu_result, const char*) { return gnu_result; }
[[maybe_unused]] const char* pick_error_text(int xsi_result, const char* buffer) {
    // A failed XSI call gives empty text rather than the buffer.
    return xsi_result == 0 ? buffer : "";
}

std::string system_error_text(int code) {
    char buffer[256] = {};
    return pick_error_text(strerror_r(code, buffer, sizeof buffer), buffer);
}

}  // namespace

// Example: "E_store_db_error" loses "E_" and becomes "store-db-error", which already ends in
// "-error" and is kept. "E_parse" would become "parse-error".
String E_base_mixin::kind_tag(std::string_view type_name) {
    if (type_name.starts_with("E_")) type_name.remove_prefix(2);
    String tag(type_name);
    for (char& c : tag)
        if (c == '_') c = '-';
    if (!tag.ends_with("-error")) tag += "-error";
    return tag;
}

E_base_mixin::E_base_mixin(std::string_view type_name, std::string_view message, int code) : code_(code) {
    // strerror_r is only consulted for a non-zero code.
    std::string system_text = code != 0 ? system_error_text(code) : std::string();
    String tag = kind_tag(type_name);
    char number[16];
    snprintf(number, sizeof number, "%d", code);
    text_.reserve(tag.size() + message.size() + system_text.size() + 24);
    // Example: tag "io-error", message "open" and code 0 give "io-error: open (0)". A non-zero
    // code appends ", " and the system text inside the brackets.
    text_.append(tag).append(": ").append(message).append(" (").append(number);
    if (code != 0) text_.append(", ").append(system_text);
    text_.append(")");
}

E_base_mixin::~E_base_mixin() = default;

E_store_db_error::E_store_db_error(std::string_view message, std::string_view db_path, std::string_view reason)
    : E_base_mixin("E_store_db_error", message), db_path_(db_path), reason_(reason) {}

E_store_db_error::~E_store_db_error() = default;

}  // namespace navcore
