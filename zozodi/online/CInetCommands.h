#pragma once
// The "zozodi.api.inet" commands: a remote client brings the device's
// internet connection up or down, or asks whether it is up, through the
// process's connection manager (the same kind and provider the online
// services use). Arguments are ignored.
#include "zozodi/api/CApiCommand.h"

namespace zozodi {

// "zozodi.api.inet.connect": null on success; otherwise "internalError"
// with the manager's last error as the message.
class CAPIInetConnect : public CApiCommand {
    ZOZODI_CLASS(CAPIInetConnect)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.inet.disconnect": as connect.
class CAPIInetDisconnect : public CApiCommand {
    ZOZODI_CLASS(CAPIInetDisconnect)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.inet.isConnected": a boolean.
class CAPIInetIsConnected : public CApiCommand {
    ZOZODI_CLASS(CAPIInetIsConnected)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// The message of a failed connect or disconnect for a last error.
const char* inetErrorMessage(int lastError);

}  // namespace zozodi
