#pragma once
// CApiDispatcher: turns a command name into the command object and calls it.
// One object per name is created on the first call and kept for the run.
// The lock covers only lookup, creation and insertion; commands run outside
// it, so a command may call the dispatcher again, and one command object may
// run on several threads at once.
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
    // Creates the command object for a name; null when the name names no
    // command. It is called under the dispatcher's lock.
    using CommandFactory = std::function<CRefPtr<CApiCommand>(const CString& name)>;

    // A dispatcher over the registered command classes.
    CApiDispatcher();
    explicit CApiDispatcher(CommandFactory factory);
    CApiDispatcher(const CApiDispatcher&) = delete;
    CApiDispatcher& operator=(const CApiDispatcher&) = delete;

    // The process's dispatcher, created on first use.
    static CApiDispatcher& instance();

    // The in-process entry: runs the command's execute.
    bool call(const CString& name, const Json::Value& args, Json::Value& result);
    // The HTTP entry: runs the command's executeHttp.
    bool callHttp(const CString& name, const Json::Value& args, Json::Value& result,
                  CString& contentType, CString& extraHeaders, std::vector<uint8_t>& body);

    // Creates the command known under a name, if it is one.
    static CRefPtr<CApiCommand> createRegisteredCommand(const CString& name);

private:
    // The cached or new command; null (result holds the error) when none.
    CRefPtr<CApiCommand> lookup(const CString& name, Json::Value& result);

    CommandFactory m_Factory;
    std::map<CString, CRefPtr<CApiCommand>> m_Cache;
    navcore::CMutex m_Lock;
};

}  // namespace zozodi
