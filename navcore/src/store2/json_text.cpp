#include "navcore/store2/json_text.h"

#include <exception>
#include <memory>

#include <json/reader.h>

#include "navcore/json_nesting.h"

namespace navcore {

bool parse_json_text(std::string_view text, Json::Value& out, std::string& errors, bool collect_comments) {
    out = Json::Value();
    errors.clear();
    if (json_nesting_depth(text) > max_json_nesting) {
        errors = "nested deeper than " + std::to_string(max_json_nesting) + " levels\n";
        return false;
    }
    Json::CharReaderBuilder builder;
    builder["collectComments"] = collect_comments;
    builder["allowComments"] = true;
    // Only a backstop: the count above already refused deeper texts (the
    // innermost plain value sits one level below its container).
    builder["stackLimit"] = max_json_nesting + 1;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const std::exception& e) {
        out = Json::Value();
        errors = std::string(e.what()) + "\n";
        return false;
    }
}

}  // namespace navcore
