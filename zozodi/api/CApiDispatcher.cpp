/*
 * Resolves a command name to one shared command object and runs it. lookup serves repeat names
 * from m_Cache under m_Lock. A name it has not seen goes through the filter and findCommandClass,
 * and the new object is cached before anyone calls it. call and callHttp differ only in which
 * command method they invoke.
 */
#include "zozodi/api/CApiDispatcher.h"

#include <cstring>

namespace zozodi {

CApiDispatcher::CApiDispatcher() = default;

CApiDispatcher::CApiDispatcher(NameFilter filter) : m_Filter(std::move(filter)) {}

CApiDispatcher& CApiDispatcher::instance() {
    static CApiDispatcher dispatcher;
    return dispatcher;
}

const CClassInfo* CApiDispatcher::findCommandClass(const CString& name) {
    // The compare covers exactly the prefix's length, so a name shorter than the prefix fails at
    // its terminator and never reaches the registry.
    if (std::strncmp(name.c_str(), CApiCommand::namePrefix, std::strlen(CApiCommand::namePrefix)) != 0)
        return nullptr;
    const CClassInfo* record = findClass(name.c_str());
    if (!record || record->isAbstract() || !isDerivedFrom(record, &CApiCommand::classInfo()))
        return nullptr;
    return record;
}

CRefPtr<CApiCommand> CApiDispatcher::lookup(const CString& name, Json::Value& result) {
    navcore::Mutex_guard guard(m_Lock);
    auto it = m_Cache.find(name);
    // A cached name skips the filter and the registry checks. The filter therefore judges each
    // name only once, on its first lookup. Names that fail are not cached, so each retry of them
    // checks again.
    if (it != m_Cache.end()) return it->second;
    const CClassInfo* record = (!m_Filter || m_Filter(name)) ? findCommandClass(name) : nullptr;
    CObject* object = record ? record->createInstance() : nullptr;
    CApiCommand* command = queryAs<CApiCommand>(object);
    if (!command) {
        // Only a factory that breaks its own record's promise gets here with
        // an object.
        destroyInstance(record, object);
        CApiCommand::setError(result, "methodNotFound", "No API method found");
        return {};
    }
    // From here the cache holds a counted reference, keeping the object alive as long as the
    // dispatcher.
    CRefPtr<CApiCommand> counted(command);
    m_Cache.emplace(name, counted);
    return counted;
}

bool CApiDispatcher::call(const CString& name, const Json::Value& args, Json::Value& result) {
    CRefPtr<CApiCommand> command = lookup(name, result);
    // A null command leaves result holding the methodNotFound error set by lookup.
    return command && command->execute(args, result);
}

bool CApiDispatcher::callHttp(const CString& name, const Json::Value& args, Json::Value& result,
                              CString& contentType, CString& extraHeaders,
                              std::vector<uint8_t>& body) {
    CRefPtr<CApiCommand> command = lookup(name, result);
    return command && command->executeHttp(args, result, contentType, extraHeaders, body);
}

}  // namespace zozodi
