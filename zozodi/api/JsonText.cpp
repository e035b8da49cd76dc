#include "zozodi/api/JsonText.h"

#include "zozodi/base/JsonReader.h"

namespace zozodi {

bool parseJsonText(std::string_view text, Json::Value& value) { return readJsonText(text, value); }

std::string compactJsonText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace zozodi
