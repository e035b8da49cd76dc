/*
 * Reads the cell-provider file once per process and turns one provider key into its connection
 * settings. processFile holds a CellProviderFile whose reader loads the file from the program
 * folder. Its content() parses the text once through parseProviderConfig, and CCellProvider,
 * providerNames and ReadProviderConfigData all read that one parsed value.
 */
#include "zozodi/online/CCellProvider.h"

#include <iterator>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "zozodi/base/JsonReader.h"

namespace zozodi {

namespace {

constexpr const char* kUsage = "Cell provider list";
constexpr const char* kFileName = "default.cell-providers";

// The fallback answers when the record is not an object, the member is absent or not a string, or
// the text fails the checks below.
CString member(const Json::Value& record, const char* name, const CString& fallback) {
    const Json::Value* v = record.isObject() ? record.find(name, name + std::char_traits<char>::length(name)) : nullptr;
    if (!v || !v->isString()) return fallback;
    // A text holding a NUL or malformed UTF-8 cannot reach the modem whole:
    // it counts as no text.
    const std::string text = v->asString();
    if (text.find('\0') != std::string::npos) return fallback;
    CString value = CString::fromBytes(text);
    // An empty string in the file stays empty; only non-empty text that converts to nothing takes
    // the fallback.
    return value.empty() && !text.empty() ? fallback : value;
}

const Json::Value* providers(const Json::Value* content) {
    if (!content || !content->isObject()) return nullptr;
    const Json::Value* p = content->find("Providers", "Providers" + 9);
    return p && p->isObject() ? p : nullptr;
}

}  // namespace

CString CCellProvider::initStringFor(const CString& apn) {
    // E.g. "internet" gives AT+CGDCONT=1,"IP","internet"<cr>.
    return CString("AT+CGDCONT=1,\"IP\",\"") + apn + "\"<cr>";
}

CCellProvider::CCellProvider(const Json::Value* content, const CString& key) {
    // A key absent from the file, or no file at all, reads this empty object, so every member
    // takes its default.
    static const Json::Value empty(Json::objectValue);
    const Json::Value* record = &empty;
    if (const Json::Value* list = providers(content)) {
        const std::string k = key.str();
        const Json::Value* found = list->find(k.data(), k.data() + k.size());
        if (found && found->isObject()) record = found;
    }
    // The name falls back to the key itself, and the APN's default still passes through
    // initStringFor.
    m_Name = member(*record, "Name", key);
    m_InitString = initStringFor(member(*record, "APN", CString(defaultApn)));
    m_Number = member(*record, "Number", CString(defaultNumber));
    m_UserName = member(*record, "User name", CString());
    m_Password = member(*record, "Password", CString());
}

std::shared_ptr<const Json::Value> parseProviderConfig(std::string_view bytes) {
    // readJsonText skips a leading byte-order mark itself.
    auto value = std::make_shared<Json::Value>();
    std::string errors;
    if (!readJsonText(bytes, *value, &errors)) {
        // The parser's messages quote positions and tokens, never whole
        // members, but keep them short all the same.
        if (errors.size() > 200) errors.resize(200);
        platform::log_printf("ReadProviderConfigData(): error %s", errors.c_str());
        return nullptr;
    }
    // A document that parses but is not an object, or whose "Usage" is not exactly the expected
    // text, counts as no file and is not logged.
    if (!value->isObject()) return nullptr;
    const Json::Value* usage = value->find("Usage", "Usage" + 5);
    if (!usage || !usage->isString() || usage->asString() != kUsage) return nullptr;
    return value;
}

std::vector<CString> providerNames(const Json::Value* content) {
    std::vector<CString> names;
    if (const Json::Value* list = providers(content))
        for (const std::string& name : list->getMemberNames()) names.push_back(CString::fromBytes(name));
    return names;
}

CellProviderFile::CellProviderFile(std::function<std::optional<std::string>()> read) : m_Read(std::move(read)) {}

const Json::Value* CellProviderFile::content() {
    // Concurrent first callers wait for this one read and parse; a failed read or parse is kept as
    // null and never retried.
    std::call_once(m_Once, [this] {
        if (std::optional<std::string> bytes = m_Read()) m_Content = parseProviderConfig(*bytes);
    });
    return m_Content.get();
}

namespace {

CellProviderFile& processFile() {
    // Allocated once and never deleted, so the file stays reachable from code that runs during
    // static destruction.
    static CellProviderFile* file = new CellProviderFile([]() -> std::optional<std::string> {
        std::string text;
        if (!platform::read_regular_file(platform::app_directory() + "/" + kFileName, text)) return std::nullopt;
        return text;
    });
    return *file;
}

}  // namespace

// The returned pointer shares no ownership, so releasing it frees nothing.
std::shared_ptr<const Json::Value> ReadProviderConfigData() {
    const Json::Value* content = processFile().content();
    // The file's content lives as long as the process.
    return content ? std::shared_ptr<const Json::Value>(std::shared_ptr<void>(), content) : nullptr;
}

// Whichever comes first of Create, getProviderNames or ReadProviderConfigData triggers the file's
// one read.
std::unique_ptr<IProvider> IProvider::Create(const CString& key) {
    return std::make_unique<CCellProvider>(processFile().content(), key);
}

std::vector<CString> IProvider::getProviderNames() { return providerNames(processFile().content()); }

}  // namespace zozodi
