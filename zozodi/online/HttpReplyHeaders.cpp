#include "zozodi/online/HttpReplyHeaders.h"

#include <strings.h>

namespace zozodi {

namespace {

// The line at `start`, without its line end, and where the next one starts.
std::string_view lineAt(std::string_view text, size_t start, size_t& next) {
    size_t end = text.find('\n', start);
    next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    return text.substr(start, end - start);
}

}  // namespace

std::string_view finalResponseHeaders(std::string_view headers) {
    size_t last = 0;
    for (size_t start = 0, next = 0; start < headers.size(); start = next) {
        if (lineAt(headers, start, next).substr(0, 5) == "HTTP/") last = start;
    }
    return headers.substr(last);
}

std::string_view headerValue(std::string_view lines, std::string_view name) {
    for (size_t start = 0, next = 0; start < lines.size(); start = next) {
        std::string_view line = lineAt(lines, start, next);
        if (line.size() <= name.size() || line[name.size()] != ':' ||
            strncasecmp(line.data(), name.data(), name.size()) != 0)
            continue;
        line.remove_prefix(name.size() + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // A stray CR ends the value too: it never carries a line break.
        return line.substr(0, line.find('\r'));
    }
    return {};
}

}  // namespace zozodi
