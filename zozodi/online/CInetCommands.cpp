/*
 * Registers the three inet commands under their names and runs each against the process's
 * connection manager singleton. Connect and disconnect share one helper that turns a false return
 * into an "internalError" result whose message is the manager's last error as text.
 */
#include "zozodi/online/CInetCommands.h"

#include "zozodi/online/CMainConnectionManager.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAPIInetConnect, CApiCommand, "zozodi.api.inet.connect")
ZOZODI_REGISTER_CLASS(CAPIInetDisconnect, CApiCommand, "zozodi.api.inet.disconnect")
ZOZODI_REGISTER_CLASS(CAPIInetIsConnected, CApiCommand, "zozodi.api.inet.isConnected")

const char* inetErrorMessage(int lastError) {
    switch (lastError) {
        case CMainConnectionManager::kCannotConnect: return "cannot dial";
        case CMainConnectionManager::kNoProvider: return "no connection provider found";
        default: return "unknown connection error";
    }
}

namespace {

// On success the result is left as the caller passed it. On failure the manager's error is read
// right after the call that returned false, so the message is that call's last error.
bool answer(bool ok, Json::Value& result) {
    if (ok) return true;
    CApiCommand::setError(result, "internalError", inetErrorMessage(CMainConnectionManager::instance().getLastError()));
    return false;
}

}  // namespace

bool CAPIInetConnect::execute(const Json::Value&, Json::Value& result) {
    return answer(CMainConnectionManager::instance().connect(), result);
}

bool CAPIInetDisconnect::execute(const Json::Value&, Json::Value& result) {
    return answer(CMainConnectionManager::instance().disconnect(), result);
}

bool CAPIInetIsConnected::execute(const Json::Value&, Json::Value& result) {
    const std::shared_ptr<IConnection> connection = CMainConnectionManager::instance().getConnection();
    // A null connection counts as not connected, so this command always succeeds and only the
    // boolean varies.
    result = connection && connection->isConnected();
    return true;
}

}  // namespace zozodi
