/*
 * Builds JSON descriptions of map databases. describeMap reads an open database's file key, props,
 * bounding box and dataset texts from the pager and the dataset. describeClosedMap first looks in
 * a cache keyed by path, size and modification time. On a miss it calls describeNow, which opens,
 * registers, describes and closes the file under the global open/close mutex. keptLock guards only
 * the cache, and describeNow runs outside it, so two callers may describe the same file at once.
 */
#include "zozodi/host/MapDescription.h"

#include <sys/stat.h>

#include <array>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "navcore/env.h"
#include "navcore/named_mutex.h"
#include "navcore/router/route_manager.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/store_pager.h"
#include "platform/paths.h"
#include "zozodi/host/MapLocalizedText.h"

namespace zozodi {
namespace {

constexpr int kBaseScale = 20000;
// Kept descriptions beyond this many are all dropped at once.
constexpr size_t kMaxKept = 4096;

// The database id the route manager routes on, read under its props lock; 0 when there is no route
// manager.
uint32_t routingSlot() {
    navcore::Shared_ptr<navcore::Route_manager> manager = navcore::Env_ref::get().route_manager;
    if (!manager) return 0;
    navcore::Mutex_guard guard(manager->props_lock);
    return manager->map_db();
}

// A props text: null for a value that is no text (a number, an array) or
// whose text cannot be picked.
Json::Value datasetText(const Json::Value& props, const char* key) {
    static const Json::Value null;
    const Json::Value& value = props.isObject() && props.isMember(key) ? props[key] : null;
    // A number or array is left out, not converted. Null, strings and objects go to
    // json_localized_text, which can still throw when the member it picks is not text; that is
    // caught below.
    if (!value.isNull() && !value.isString() && !value.isObject()) return Json::Value();
    try {
        CString text;
        json_localized_text(value, text, CString("ru_RU"), "en_US");
        return Json::Value(text.str());
    } catch (const std::exception&) {
        return Json::Value();
    }
}

struct FileKey {
    std::string path;
    int64_t size = -1;
    int64_t mtimeNs = -1;
    friend bool operator<(const FileKey& a, const FileKey& b) {
        return std::tie(a.path, a.size, a.mtimeNs) < std::tie(b.path, b.size, b.mtimeNs);
    }
};

struct Kept {
    bool ok = false;
    bool keep = true;  // false for a map someone else has open
    Json::Value description;
    std::string error;
};

std::mutex& keptLock() {
    static std::mutex lock;
    return lock;
}

std::map<FileKey, Kept>& kept() {
    static std::map<FileKey, Kept> entries;
    return entries;
}

// The file's key; a file that cannot be examined is never kept.
bool fileKey(const std::string& path, FileKey& key) {
    struct stat st {};
    if (::stat(platform::to_native_path(path).c_str(), &st) != 0) return false;
    // Modification time in nanoseconds: 5 s and 250 ns gives 5000000250, so a rewrite within the
    // same second still changes the key.
    key = {path, int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}

Kept describeNow(const std::string& path) {
    Kept result;
    navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::install_map_dataset();
    navcore::Store2_pager& pager = dataset->pager();
    navcore::Unique_lock openClose(navcore::navcore_global_mutexes().db_open_close);
    // Another caller may have opened it meanwhile: then it is theirs.
    if (pager.is_file_opened(path)) {
        result.ok = true;
        // Not to be cached: this describes a database that someone else holds open, and it is
        // marked as open.
        result.keep = false;
        result.description = describeMap(pager.find_db(path), true);
        return result;
    }
    uint32_t id = 0;
    try {
        // Once this succeeds, id is non-zero, so the close below runs even if register_db or
        // describeMap throws.
        id = pager.open(path, false);
        dataset->register_db(id);
        result.description = describeMap(id, false);
        result.ok = true;
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    if (id != 0) {
        dataset->unregister_db(id);
        pager.close(id);
    }
    return result;
}

}  // namespace

Json::Value describeMap(uint32_t id, bool wasOpen) {
    navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::install_map_dataset();
    navcore::Store2_pager& pager = dataset->pager();
    const uint32_t routing = routingSlot();
    Json::Value description(Json::objectValue);
    // The system's own name of the file, not the device form, a relative
    // name or another spelling it may have been opened under.
    description["path"] = navcore::Store2_pager::same_file_key(pager.db_file_name(id));
    navcore::Shared_ptr<Json::Value> metadata = pager.metadata(id);
    const Json::Value props = metadata && metadata->isObject() && metadata->isMember("props") ? (*metadata)["props"]
                                                                                                : Json::Value();
    description["props"] = props;
    description["baseScale"] = kBaseScale;
    description["isOpened"] = wasOpen;
    description["openedMapId"] = Json::UInt(id);
    // True only for the database the route manager currently uses.
    description["isRoutingEnabled"] = id == routing;
    // Degrees with single-precision accuracy, as clients have always had.
    const std::array<double, 4> box = dataset->get_db_bbox(id);
    // The radians are rounded to float before scaling, so 1 rad gives about 57.29578 degrees.
    auto degrees = [](double radians) { return double(float(radians) * 57.29578f); };
    Json::Value& bbox = description["bbox"];
    bbox["lon1"] = degrees(box[0]);
    bbox["lat1"] = degrees(box[1]);
    bbox["lon2"] = degrees(box[2]);
    bbox["lat2"] = degrees(box[3]);
    description["datasetName"] = datasetText(props, "dataset:name");
    description["datasetCopyright"] = datasetText(props, "dataset:copyright");
    description["datasetCoverage"] = datasetText(props, "dataset:coverage");
    description["datasetReleaseDate"] = datasetText(props, "dataset:release-date");
    description["datasetSupplier"] = datasetText(props, "dataset:supplier");
    return description;
}

Json::Value describeClosedMap(const std::string& path) {
    FileKey key;
    const bool keepable = fileKey(path, key);
    if (keepable) {
        std::lock_guard<std::mutex> guard(keptLock());
        auto it = kept().find(key);
        if (it != kept().end()) {
            // A kept failure throws again with its stored text, without reopening the file.
            if (!it->second.ok) throw std::runtime_error(it->second.error);
            return it->second.description;
        }
    }
    Kept now = describeNow(path);
    // A file that could not be examined, or a map found open elsewhere, is described but never
    // stored.
    if (keepable && now.keep) {
        std::lock_guard<std::mutex> guard(keptLock());
        // At the limit the whole cache is cleared, not a single entry.
        if (kept().size() >= kMaxKept) kept().clear();
        // Older versions of the same file go.
        for (auto it = kept().begin(); it != kept().end();)
            it = it->first.path == path ? kept().erase(it) : std::next(it);
        // Failures are stored too, so the next call for an unchanged file throws without opening
        // it.
        kept()[key] = now;
    }
    if (!now.ok) throw std::runtime_error(now.error);
    return now.description;
}

void forgetMapDescriptions() {
    std::lock_guard<std::mutex> guard(keptLock());
    kept().clear();
}

}  // namespace zozodi
