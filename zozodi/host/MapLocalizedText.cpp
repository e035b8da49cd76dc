/*
 * Picks one text from a metadata value. A value that is not an object is converted directly. For
 * an object of texts keyed by language, the first match wins in this order: the requested
 * language, then the second language, then a neutral entry, then the first member. Names are
 * matched ignoring case.
 */
#include "zozodi/host/MapLocalizedText.h"

#include <stdexcept>
#include <string>

#include "platform/paths.h"

namespace zozodi {
namespace {

// The text form of a value, as the metadata's older readers converted it.
CString textForm(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue: return CString();
        case Json::booleanValue: return CString(value.asBool() ? "true" : "false");
        case Json::stringValue: return CString::fromBytes(value.asString());
        // Numbers, arrays and objects throw; datasetText catches this.
        default: throw std::invalid_argument("a localized text is neither a text nor an object of texts");
    }
}

}  // namespace

const CString& json_localized_text(const Json::Value& value, CString& out, const CString& lang, const char* lang2) {
    if (!value.isObject()) return out = textForm(value);
    const Json::Value* first = nullptr;
    const Json::Value* second = nullptr;
    const Json::Value* neutral = nullptr;
    // Members come sorted by name.
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string name = it.name();
        if (platform::equal_ignoring_case(name, lang.view()))
            first = &*it;
        else if (lang2 && platform::equal_ignoring_case(name, lang2))
            second = &*it;
        else if (platform::equal_ignoring_case(name, "neutral"))
            neutral = &*it;
    }
    if (first) return out = textForm(*first);
    if (second) return out = textForm(*second);
    if (neutral) return out = textForm(*neutral);
    // An empty object gives an empty text. Otherwise the first member in name order is used: for
    // {"de":…,"fr":…} asked for "en" with no second language, "de" is chosen.
    if (value.empty()) return out = CString();
    return out = textForm(*value.begin());
}

}  // namespace zozodi
