/*
 * Measures the deepest bracket nesting in JSON text without parsing it. It skips strings and both
 * comment styles, and stops early once the depth passes limit.
 */
#include "navcore/json_nesting.h"

namespace navcore {

int json_nesting_depth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '"') {
            // A string ends at the next quote that no backslash escapes.
            for (++i; i < n && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 1;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                // Returns the first depth above limit. Example: limit 2 and "[[[[" returns 3.
                if (deepest > limit) return deepest;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace navcore
