/*
 * Turns a title text id into text through the string resource manager, or picks the "ru" entry of
 * a localized-name map.
 */
#include "zozodi/route/RouteTitles.h"

#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

CString titleIdText(const std::string& titleId) {
    const CString id = CString::fromBytes(titleId);
    // An empty id returns at once, before any text id is made.
    if (id.empty()) return CString();
    TextId handle = nullptr;
    make_text_id(handle, id.c_str());
    // The manager shows an id no language knows as itself.
    CString text = text_id_string(handle);
    return text == id ? CString() : text;
}

std::optional<CString> russianName(const std::unordered_map<std::string, std::string>& names) {
    auto it = names.find("ru");
    if (it == names.end()) return std::nullopt;
    return CString::fromBytes(it->second);
}

}  // namespace zozodi
