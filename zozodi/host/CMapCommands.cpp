/*
 * Carries out the remote map commands. nameMap turns the arguments into a store slot, either by
 * the path through the pager or by the number given, and isOpen checks that slot. The commands
 * that open, close or describe open maps hold the process's db_open_close lock while they do it.
 * Routing changes go through the route manager under its props_lock. Each failure returns false
 * with an error code and text in result, and engine exceptions become internalError.
 */
#include "zozodi/host/CMapCommands.h"

#include <exception>
#include <string>

#include "navcore/env.h"
#include "navcore/named_mutex.h"
#include "navcore/router/route_manager.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/base/JsonMember.h"
#include "zozodi/host/CMapCatalogue.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/MapDescription.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAPIGetAvailableMaps, CApiCommand, "zozodi.api.map.getAvailable")
ZOZODI_REGISTER_CLASS(CAPIOpenMap, CApiCommand, "zozodi.api.map.open")
ZOZODI_REGISTER_CLASS(CAPICloseMap, CApiCommand, "zozodi.api.map.close")
ZOZODI_REGISTER_CLASS(CAPIGetMapInfo, CApiCommand, "zozodi.api.map.info")
ZOZODI_REGISTER_CLASS(CAPIEnableRouting, CApiCommand, "zozodi.api.map.enableRouting")

namespace {

// How a command names its map.
struct NamedMap {
    uint32_t id = 0;
    bool byPath = false;
    std::string path;
};

// "path" (a string) decides over "openedMapId" (a number or a boolean; a
// negative or too large number throws the JSON library's error). False
// with the error in result.
bool nameMap(const Json::Value& args, Json::Value& result, NamedMap& named) {
    const Json::Value& path = jsonMember(args, "path");
    // A "path" key that holds null still counts as given, then fails the string check, so it is
    // never passed over in favour of "openedMapId".
    if (!path.isNull() || (args.isObject() && args.isMember("path"))) {
        if (!path.isString()) {
            CApiCommand::setError(result, "invalidArguments", "<path> must be string");
            return false;
        }
        named.byPath = true;
        named.path = path.asString();
        // find_db gives the slot the path is open in; the callers read a slot of 0 as not open.
        named.id = navcore::install_map_dataset()->pager().find_db(named.path);
        return true;
    }
    if (args.isObject() && args.isMember("openedMapId")) {
        const Json::Value& id = args["openedMapId"];
        if (!(id.isIntegral() || id.isDouble() || id.isBool())) {
            CApiCommand::setError(result, "invalidArguments", "<openedMapId> must be specified");
            return false;
        }
        // true names slot 1 and false slot 0, which isOpen always rejects.
        named.id = uint32_t(id.isBool() ? (id.asBool() ? 1 : 0) : id.asUInt64());
        return true;
    }
    CApiCommand::setError(result, "invalidArguments", "map path or id must be specified");
    return false;
}

// For id 0 the pager is never asked.
bool isOpen(uint32_t id) { return id != 0 && navcore::install_map_dataset()->pager().is_opened(id); }

navcore::Shared_ptr<navcore::Route_manager> routeManager() { return navcore::Env_ref::get().route_manager; }

}  // namespace

bool CAPIGetAvailableMaps::execute(const Json::Value&, Json::Value& result) {
    platform::log_printf("CAPIGetAvailableMaps::execute()");
    navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::install_map_dataset();
    // Both the dataset and the environment's pager must exist before any file is described.
    if (!dataset || !navcore::Env_ref::get().pager) {
        setError(result, "internalError", "pager is not initialized");
        return false;
    }
    result = Json::Value(Json::arrayValue);
    CDynArray<CString> files;
    get_maps_list(files, getAppDirectory());
    for (const CString& file : files) {
        // The system's own name of the file, whatever name opened it.
        const std::string path = navcore::Store2_pager::same_file_key(file.str());
        try {
            // An open map is described as it is; any other by its kept
            // description.
            navcore::Unique_lock openClose(navcore::navcore_global_mutexes().db_open_close);
            if (dataset->pager().is_file_opened(path))
                result.append(describeMap(dataset->pager().find_db(path), true));
            else
                result.append(describeClosedMap(path));
        } catch (const std::exception& e) {
            // A file that fails is logged and left out; the command still succeeds with the other
            // descriptions.
            platform::log_printf("CAPIGetAvailableMaps::execute(): exception %s while trying to open/describe map %s",
                                 e.what(), path.c_str());
        }
    }
    return true;
}

bool CAPIOpenMap::execute(const Json::Value& args, Json::Value& result) {
    // The lock is held for the whole call, the argument checks included.
    navcore::Unique_lock openClose(navcore::navcore_global_mutexes().db_open_close);
    if (!args.isObject() || !args.isMember("path")) {
        setError(result, "invalidArguments", "key <path> is required");
        return false;
    }
    if (!args["path"].isString()) {
        setError(result, "invalidArguments", "<path> must be string");
        return false;
    }
    const std::string path = args["path"].asString();
    CString devicePath = CString::fromBytes(path);
    // The backslash form is used only for the existence check; the open gets the path as it was
    // sent.
    devicePath.replace('/', '\\');
    if (!file_exists(CPath(devicePath))) {
        setError(result, "ioError", "specified map file does not exist");
        return false;
    }
    try {
        // While the navigator has no map, the file becomes its map and the result is the host's
        // slot; otherwise it is opened beside that map.
        if (navcore::map_opened() == 0) {
            if (!open_map_dataset(CString::fromBytes(path))) {
                setError(result, "internalError", "could not open the specified map file");
                return false;
            }
            result = Json::UInt(current_db_index());
            return true;
        }
        result = Json::UInt(navcore::open_map_database(path));
        return true;
    } catch (const std::exception& e) {
        setError(result, "internalError", e.what());
        return false;
    }
}

bool CAPICloseMap::execute(const Json::Value& args, Json::Value& result) {
    navcore::Unique_lock openClose(navcore::navcore_global_mutexes().db_open_close);
    NamedMap named;
    if (!nameMap(args, result, named)) return false;
    if (!isOpen(named.id)) {
        setError(result, "invalidArguments", "specified map file must be opened first");
        return false;
    }
    // The navigator's renderer, router and GPS thread use its map.
    const bool hostMap = navcore::map_opened() == 1 && int32_t(named.id) == current_db_index();
    if (hostMap) {
        setError(result, "invalidArguments", "the map opened by the navigator cannot be closed");
        return false;
    }
    try {
        // False when a request is reading the map; the map stays open and routing is left as it
        // is.
        if (!navcore::close_map_database_unless_in_use(named.id)) {
            setError(result, "internalError", "map is in use");
            return false;
        }
        // Routing moves back to the navigator's map.
        if (navcore::Shared_ptr<navcore::Route_manager> manager = routeManager()) {
            navcore::Mutex_guard guard(manager->props_lock);
            // Only a route manager routing on the closed map is moved, to the navigator's slot
            // while it has a map and to 0 otherwise.
            if (manager->map_db() == named.id)
                manager->set_map_db(navcore::map_opened() == 1 ? uint32_t(current_db_index()) : 0);
        }
    } catch (const std::exception& e) {
        setError(result, "internalError", e.what());
        return false;
    }
    return true;
}

bool CAPIGetMapInfo::execute(const Json::Value& args, Json::Value& result) {
    NamedMap named;
    if (!nameMap(args, result, named)) return false;
    // A closed map named by path is described without the lock or the open check.
    if (named.byPath && named.id == 0) {
        // Not open: described for the time of this call (and kept).
        result = describeClosedMap(named.path);
        return true;
    }
    navcore::Unique_lock openClose(navcore::navcore_global_mutexes().db_open_close);
    // A map named by id that is not open gives internalError here, where close and enableRouting
    // give invalidArguments.
    if (!isOpen(named.id)) {
        setError(result, "internalError", "specified map file must be opened");
        return false;
    }
    result = describeMap(named.id, true);
    return true;
}

bool CAPIEnableRouting::execute(const Json::Value& args, Json::Value& result) {
    NamedMap named;
    if (!nameMap(args, result, named)) return false;
    // This check runs without the open/close lock.
    if (!isOpen(named.id)) {
        setError(result, "invalidArguments", "specified map file must be opened first");
        return false;
    }
    try {
        navcore::Shared_ptr<navcore::Route_manager> manager = routeManager();
        if (!manager) {
            // The engine host makes the route manager.
            CMapDataset::instance();
            manager = routeManager();
        }
        // props_lock is held around set_map_db, as the open and close paths do.
        navcore::Mutex_guard guard(manager->props_lock);
        manager->set_map_db(named.id);
    } catch (const std::exception& e) {
        setError(result, "internalError", e.what());
        return false;
    }
    return true;
}

}  // namespace zozodi
