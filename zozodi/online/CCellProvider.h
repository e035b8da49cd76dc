#pragma once
// Cell-provider records from "default.cell-providers" in the program folder:
// UTF-8 JSON (a byte-order mark skipped, comments allowed) with "Usage":
// "Cell provider list" and "Providers": {key: {"Name", "APN", "Number",
// "User name", "Password"}}. A missing member, or one that is not a string,
// takes its default; a missing, unreadable or malformed file gives every
// provider the defaults. The file's user names and passwords are never logged.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "zozodi/online/IProvider.h"

namespace zozodi {

class CCellProvider final : public IProvider {
public:
    static constexpr const char* defaultApn = "internet";
    static constexpr const char* defaultNumber = "*99***1#";

    // The record of `key` in the file's content (null: no file).
    CCellProvider(const Json::Value* content, const CString& key);

    CString getName() const override { return m_Name; }
    CString getInitString() const override { return m_InitString; }
    CString getNumber() const override { return m_Number; }
    CString getUserName() const override { return m_UserName; }
    CString getPassword() const override { return m_Password; }

    // AT+CGDCONT=1,"IP","<apn>"<cr> ("<cr>" as five characters: the modem
    // driver's notation for a carriage return).
    static CString initStringFor(const CString& apn);

private:
    CString m_Name;
    CString m_InitString;
    CString m_Number;
    CString m_UserName;
    CString m_Password;
};

// The file's text to its content: null when it does not parse (logged with
// "ReadProviderConfigData(): error %s") or its "Usage" is not exactly
// "Cell provider list".
std::shared_ptr<const Json::Value> parseProviderConfig(std::string_view bytes);

// The keys of "Providers" in byte-wise order; empty without content.
std::vector<CString> providerNames(const Json::Value* content);

// The file, read once on first use and kept.
class CellProviderFile {
public:
    // `read` gives the file's bytes, or nothing when it cannot be read.
    explicit CellProviderFile(std::function<std::optional<std::string>()> read);
    const Json::Value* content();

private:
    std::function<std::optional<std::string>()> m_Read;
    std::once_flag m_Once;
    std::shared_ptr<const Json::Value> m_Content;
};

// The process's file: "default.cell-providers" in the program folder.
std::shared_ptr<const Json::Value> ReadProviderConfigData();

}  // namespace zozodi
