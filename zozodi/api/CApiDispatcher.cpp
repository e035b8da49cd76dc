#include "zozodi/api/CApiDispatcher.h"

#include "zozodi/api/CEventsCommands.h"

namespace zozodi {

CApiDispatcher::CApiDispatcher() : CApiDispatcher(&CApiDispatcher::createRegisteredCommand) {}

CApiDispatcher::CApiDispatcher(CommandFactory factory) : m_Factory(std::move(factory)) {}

CApiDispatcher& CApiDispatcher::instance() {
    static CApiDispatcher dispatcher;
    return dispatcher;
}

CRefPtr<CApiCommand> CApiDispatcher::createRegisteredCommand(const CString& name) {
    // The commands this library defines, by their exact names; nothing else
    // the process holds can be reached from a request.
    if (name == "zozodi.api.events.currentTimestamp") return new CEventsCurrentTimestampCommand;
    if (name == "zozodi.api.events.receive") return new CEventsReceiveCommand;
    return {};
}

CRefPtr<CApiCommand> CApiDispatcher::lookup(const CString& name, Json::Value& result) {
    navcore::Mutex_guard guard(m_Lock);
    auto it = m_Cache.find(name);
    if (it != m_Cache.end()) return it->second;
    CRefPtr<CApiCommand> command = m_Factory ? m_Factory(name) : CRefPtr<CApiCommand>();
    if (!command) {
        CApiCommand::setError(result, "methodNotFound", "No API method found");
        return {};
    }
    m_Cache.emplace(name, command);
    return command;
}

bool CApiDispatcher::call(const CString& name, const Json::Value& args, Json::Value& result) {
    CRefPtr<CApiCommand> command = lookup(name, result);
    return command && command->execute(args, result);
}

bool CApiDispatcher::callHttp(const CString& name, const Json::Value& args, Json::Value& result,
                              CString& contentType, CString& extraHeaders,
                              std::vector<uint8_t>& body) {
    CRefPtr<CApiCommand> command = lookup(name, result);
    return command && command->executeHttp(args, result, contentType, extraHeaders, body);
}

}  // namespace zozodi
