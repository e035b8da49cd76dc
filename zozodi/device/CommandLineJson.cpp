/*
 * Splits command-line text into consecutive JSON objects and merges them in order. objectEnd finds
 * each object's extent by bracket depth, readJsonText parses the piece, and CDeviceConfig::merge
 * folds it into the running result. joinCommandLineObjects then writes the merged result back as
 * one compact object.
 */
#include "zozodi/device/CommandLineJson.h"

#include <cctype>

#include <json/writer.h>

#include "zozodi/base/JsonReader.h"
#include "zozodi/device/CDeviceConfig.h"

namespace zozodi {
namespace {

// Where the object starting at `begin` ends (one past its closing brace), or
// the end of the text when it never closes.
size_t objectEnd(std::string_view text, size_t begin) {
    // Braces and brackets count alike, and text inside strings is skipped, a backslash also
    // skipping the character after it. So '{"a": "}"}' ends after its last brace, not after the
    // quoted one.
    int depth = 0;
    for (size_t i = begin; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

std::string excerpt(std::string_view piece) {
    constexpr size_t shown = 40;
    // A piece longer than 40 characters is cut to 40 plus "...", so error messages stay one short
    // line.
    return piece.size() <= shown ? std::string(piece) : std::string(piece.substr(0, shown)) + "...";
}

}  // namespace

bool mergeCommandLineObjects(std::string_view text, Json::Value& merged, std::string& error) {
    merged = Json::Value(Json::objectValue);
    size_t at = 0;
    for (;;) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        // Empty text, or whitespace alone, gives an empty object and true.
        if (at == text.size()) return true;
        if (text[at] != '{') {
            error = "the command line must be JSON objects, not \"" + excerpt(text.substr(at)) + "\"";
            return false;
        }
        // An unclosed object runs to the end of the text, and readJsonText then judges that whole
        // rest.
        const size_t end = objectEnd(text, at);
        const std::string_view piece = text.substr(at, end - at);
        Json::Value object;
        std::string why;
        if (!readJsonText(piece, object, &why)) {
            error = "the command line's JSON \"" + excerpt(piece) + "\" is not readable: " + why;
            return false;
        }
        CDeviceConfig::merge(merged, object);
        at = end;
    }
}

bool joinCommandLineObjects(std::string& text, std::string& error) {
    if (text.empty()) return true;
    Json::Value merged;
    if (!mergeCommandLineObjects(text, merged, error)) return false;
    Json::StreamWriterBuilder builder;
    // Empty indentation writes the merged object on a single line.
    builder["indentation"] = "";
    text = Json::writeString(builder, merged);
    return true;
}

}  // namespace zozodi
