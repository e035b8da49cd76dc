#pragma once
// CApiCommand: the base of every remote-control command. One object serves
// every call of its name, on any thread, so commands keep no per-call state.
//
// Every command is a registered class under "zozodi.api.<group>.<name>"
// deriving from this one ("zozodi.api.abstract", which has no factory); the
// dispatcher creates commands only through such records.
//
// Protocol: args is an object (named arguments), an array (positional
// strings from a request path) or null. On success the command leaves its
// answer in result (null on entry) and returns true; on failure it writes
// {"code", "message"} into result and returns false. Codes: "methodNotFound",
// "invalidArguments", "internalError", "ioError".
#include <cstdint>
#include <vector>

#include <json/value.h>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CObject.h"

namespace zozodi {

class CApiCommand : public virtual CObject {
    ZOZODI_CLASS(CApiCommand)
public:
    // The common start of every command's class name.
    static constexpr const char* namePrefix = "zozodi.api.";

    // The HTTP entry. contentType is "application/json" on entry, extraHeaders
    // and body are empty: a command answering with raw bytes sets all three.
    // A JSON answer may also leave bytes in body; they travel behind it.
    virtual bool executeHttp(const Json::Value& args, Json::Value& result, CString& contentType,
                             CString& extraHeaders, std::vector<uint8_t>& body);
    // The in-process entry; the base fails without touching result.
    virtual bool execute(const Json::Value& args, Json::Value& result);

    // Writes the error object {"code", "message"} into result.
    static void setError(Json::Value& result, const char* code, const char* message);
};

}  // namespace zozodi
