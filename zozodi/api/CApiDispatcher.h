#pragma once
// CApiDispatcher: turns a command name into the command object and calls it.
// One object per name is created on the first call, through the class
// registry, and kept for the run. The lock covers only lookup, creation and
// insertion; commands run outside it, so a command may call the dispatcher
// again, and one command object may run on several threads at once.
//
// A name reaches a constructor only when it starts with "zozodi.api." and its
// registered class is a concrete command class: the registry also holds
// screens, events and drawers, which a remote client must not be able to
// build. Everything else is "methodNotFound".
#include <functional>
#include <map>
#include <vector>

#include <json/value.h>

#include "navcore/mutex.h"
#include "zozodi/api/CApiCommand.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CString.h"

namespace zozodi {

class CApiDispatcher {
public:
    // Narrows the commands a dispatcher serves (a harness that must not
    // block leaves out the waiting ones); called under the dispatcher's lock.
    using NameFilter = std::function<bool(const CString& name)>;

    // A dispatcher over every registered command class.
    CApiDispatcher();
    explicit CApiDispatcher(NameFilter filter);
    CApiDispatcher(const CApiDispatcher&) = delete;
    CApiDispatcher& operator=(const CApiDispatcher&) = delete;

    // The process's dispatcher, created on first use.
    static CApiDispatcher& instance();

    // The in-process entry: runs the command's execute.
    bool call(const CString& name, const Json::Value& args, Json::Value& result);
    // The HTTP entry: runs the command's executeHttp.
    bool callHttp(const CString& name, const Json::Value& args, Json::Value& result,
                  CString& contentType, CString& extraHeaders, std::vector<uint8_t>& body);

    // The registered record of the command class named, or null when the
    // name names no concrete command class. Nothing is constructed.
    static const CClassInfo* findCommandClass(const CString& name);

private:
    // The cached or new command; null (result holds the error) when none.
    CRefPtr<CApiCommand> lookup(const CString& name, Json::Value& result);

    NameFilter m_Filter;
    std::map<CString, CRefPtr<CApiCommand>> m_Cache;
    navcore::CMutex m_Lock;
};

}  // namespace zozodi
