#include "zozodi/base/JsonReader.h"

#include <json/reader.h>

#include <exception>
#include <memory>

namespace zozodi {
namespace {

// One reader per thread, made once: building a reader's settings costs
// about as much as reading a short request.
Json::CharReader& threadReader() {
    thread_local const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        builder["allowComments"] = true;
        builder["failIfExtra"] = true;
        // Only a backstop: the nesting count already refused deeper texts
        // (the innermost plain value sits one level below its container).
        builder["stackLimit"] = maxJsonNesting + 1;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    return *reader;
}

}  // namespace

bool readJsonText(std::string_view text, Json::Value& out, std::string* errors) {
    out = Json::Value();
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string message;
    if (jsonNestingDepth(text) > maxJsonNesting) {
        message = "nested deeper than " + std::to_string(maxJsonNesting) + " levels";
    } else {
        try {
            if (threadReader().parse(text.data(), text.data() + text.size(), &out, &message)) return true;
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
