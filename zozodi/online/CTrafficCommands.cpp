/*
 * Implements the three traffic API commands and the path check behind updateFromFile. Each command
 * goes through trafficService(), which returns a service installed by a test when one is set and
 * the process singleton otherwise. update and getUrl first pass the includePreferred flag to
 * setFreeJams. updateFromFile resolves the given name inside the program folder's "traffic"
 * directory and refuses anything that leads out of it. It then checks that the file exists, is
 * regular and is at most kMaxFileBytes, and hands the path to the service.
 */
#include "zozodi/online/CTrafficCommands.h"

#include <atomic>
#include <filesystem>

#include "platform/paths.h"
#include "zozodi/online/CMainJamTransfer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAPITrafficUpdate, CApiCommand, "zozodi.api.traffic.update")
ZOZODI_REGISTER_CLASS(CAPITrafficGetUrl, CApiCommand, "zozodi.api.traffic.getUrl")
ZOZODI_REGISTER_CLASS(CAPITrafficUpdateFromFile, CApiCommand, "zozodi.api.traffic.updateFromFile")

namespace {

// Atomic, so installing or clearing a test service and reading it in trafficService need no lock.
std::atomic<CMainJamTransfer*> g_pTestService{nullptr};

constexpr const char* kOutside = "path must name a file in the traffic folder";

// "includePreferred" when a boolean, else true; "region" is read and changes nothing.
bool includePreferred(const Json::Value& args) {
    // Arguments that are not an object, such as null or an array, give the default true.
    if (!args.isObject()) return true;
    // The second argument points just past the 16 characters of the key and gives find its end.
    const Json::Value* v = args.find("includePreferred", "includePreferred" + 16);
    return v && v->isBool() ? v->asBool() : true;
}

}  // namespace

CMainJamTransfer& trafficService() {
    CMainJamTransfer* test = g_pTestService.load();
    return test ? *test : CMainJamTransfer::instance();
}

void setTrafficServiceForTests(CMainJamTransfer* service) { g_pTestService = service; }

std::string resolveTrafficFile(const std::string& trafficFolder, const std::string& name, std::string& refusal) {
    namespace fs = std::filesystem;
    // Backslashes become slashes, so a name such as "a\..\b" splits into components and its ".."
    // is caught below.
    std::string relative = name;
    for (char& c : relative)
        if (c == '\\') c = '/';
    const fs::path given(relative);
    // Rooted names such as "/etc/x" are refused before they are joined to the folder, because
    // joining an absolute path would replace the folder.
    if (given.is_absolute() || given.has_root_name() || given.has_root_directory()) {
        refusal = kOutside;
        return {};
    }
    // Any ".." component is refused, even one like "a/../b" that would stay inside.
    for (const fs::path& part : given)
        if (part == "..") {
            refusal = kOutside;
            return {};
        }
    const fs::path folder = fs::path(trafficFolder);
    const fs::path full = folder / given;
    std::error_code ec;
    // A name that does not exist yet skips the link check and is returned as joined; the caller
    // then fails it as not a regular file.
    if (fs::exists(full, ec)) {
        // A symbolic link on the way may lead anywhere: the real file must
        // lie in the real folder.
        const fs::path real = fs::canonical(full, ec);
        const fs::path realFolder = fs::canonical(folder, ec);
        if (ec) {
            refusal = kOutside;
            return {};
        }
        // The trailing "/" keeps a sibling such as "/app/traffic2/x" from passing as a prefix
        // match of "/app/traffic".
        const std::string r = real.string(), f = realFolder.string() + "/";
        if (r.compare(0, f.size(), f) != 0) {
            refusal = kOutside;
            return {};
        }
    }
    return full.string();
}

bool CAPITrafficUpdate::execute(const Json::Value& args, Json::Value&) {
    CMainJamTransfer& service = trafficService();
    service.setFreeJams(includePreferred(args));
    // A running service is only woken, so a second worker is never started.
    if (service.isRunning())
        service.wake();
    else
        service.start();
    return true;
}

bool CAPITrafficGetUrl::execute(const Json::Value& args, Json::Value& result) {
    CMainJamTransfer& service = trafficService();
    service.setFreeJams(includePreferred(args));
    // The URL is built after setFreeJams, so it reflects the flag just set.
    result = "http://" + service.getRequestUrl().str();
    return true;
}

bool CAPITrafficUpdateFromFile::execute(const Json::Value& args, Json::Value& result) {
    namespace fs = std::filesystem;
    // "path" + 4 is the end of the key for find.
    const Json::Value* path = args.isObject() ? args.find("path", "path" + 4) : nullptr;
    if (!path) {
        setError(result, "invalidArguments", "path-parameter is empty");
        return false;
    }
    // A non-string path becomes an empty name; resolving it gives the folder itself, and the check
    // below reports ioError.
    const std::string name = path->isString() ? path->asString() : std::string();
    std::string refusal;
    const std::string file = resolveTrafficFile(platform::app_directory() + "/traffic", name, refusal);
    if (!refusal.empty()) {
        setError(result, "invalidArguments", refusal.c_str());
        return false;
    }
    std::error_code ec;
    if (name.empty() || !fs::is_regular_file(file, ec)) {
        setError(result, "ioError", "could not open the file specified");
        return false;
    }
    // kMaxFileBytes is 8 << 20, which is 8388608 bytes.
    if (fs::file_size(file, ec) > kMaxFileBytes) {
        setError(result, "invalidArguments", "file too large");
        return false;
    }
    if (trafficService().updateFromFile(file)) return true;
    // On a failed update the result becomes an object holding only the code "internalError".
    result = Json::Value(Json::objectValue);
    result["code"] = "internalError";
    return false;
}

}  // namespace zozodi
