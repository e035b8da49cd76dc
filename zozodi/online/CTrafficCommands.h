#pragma once
// The "zozodi.api.traffic" commands over the process's traffic service.
//   update {"includePreferred": bool (default true)}: free jams set (which
//     drops the last update), then the service is woken or started.
//   getUrl: the same setting, then "http://" + the next request URL.
//   updateFromFile {"path"}: applies a jam file from the folder "traffic" of
//     the program folder. ".." components, absolute paths and symbolic links
//     leading outside it are refused ("invalidArguments", "path must name a
//     file in the traffic folder"), as is a file over 8 MiB ("file too
//     large"); {} gives "path-parameter is empty", a missing file "ioError",
//     an invalid file "internalError".
#include <string>

#include "zozodi/api/CApiCommand.h"

namespace zozodi {

class CMainJamTransfer;

class CAPITrafficUpdate : public CApiCommand {
    ZOZODI_CLASS(CAPITrafficUpdate)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

class CAPITrafficGetUrl : public CApiCommand {
    ZOZODI_CLASS(CAPITrafficGetUrl)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

class CAPITrafficUpdateFromFile : public CApiCommand {
    ZOZODI_CLASS(CAPITrafficUpdateFromFile)
public:
    static constexpr uintmax_t kMaxFileBytes = uintmax_t(8) << 20;
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// The service the commands drive: the process's unless a test installs one.
CMainJamTransfer& trafficService();
void setTrafficServiceForTests(CMainJamTransfer* service);

// The native path of a file named relative to `trafficFolder`; empty with
// `refusal` set when the name leads outside it.
std::string resolveTrafficFile(const std::string& trafficFolder, const std::string& name, std::string& refusal);

}  // namespace zozodi
