#include "zozodi/base/JsonReader.h"

#include <json/reader.h>

#include <exception>
#include <memory>

namespace zozodi {

int jsonNestingDepth(std::string_view text, int limit) {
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
                if (deepest > limit) return deepest;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

bool readJsonText(std::string_view text, Json::Value& out, std::string* errors) {
    out = Json::Value();
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string message;
    if (jsonNestingDepth(text) > maxJsonNesting) {
        message = "nested deeper than " + std::to_string(maxJsonNesting) + " levels";
    } else {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        builder["allowComments"] = true;
        builder["failIfExtra"] = true;
        // Only a backstop: the count above already refused deeper texts
        // (the innermost plain value sits one level below its container).
        builder["stackLimit"] = maxJsonNesting + 1;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        try {
            if (reader->parse(text.data(), text.data() + text.size(), &out, &message)) return true;
        } catch (const std::exception& e) {
            message = e.what();
        }
        out = Json::Value();
    }
    // The reader's messages end in a line break; a log line should not.
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (errors) *errors = message;
    return false;
}

}  // namespace zozodi
