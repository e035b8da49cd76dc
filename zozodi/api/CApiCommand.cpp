/*
 * Defaults of the command base: the HTTP entry ignores content type, headers and body and calls
 * execute, which fails unless overridden; setError writes the error fields.
 */
#include "zozodi/api/CApiCommand.h"

namespace zozodi {

ZOZODI_REGISTER_ABSTRACT_CLASS(CApiCommand, CObject, "zozodi.api.abstract")

bool CApiCommand::executeHttp(const Json::Value& args, Json::Value& result, CString&, CString&,
                              std::vector<uint8_t>&) {
    return execute(args, result);
}

bool CApiCommand::execute(const Json::Value&, Json::Value&) { return false; }

void CApiCommand::setError(Json::Value& result, const char* code, const char* message) {
    result["code"] = code;
    result["message"] = message;
}

}  // namespace zozodi
