/*
 * Translates between device paths, which use backslashes and are rooted at a configurable device
 * root, and native paths. Each component is looked up case-insensitively, so a device name finds a
 * file whose case differs. The device root, the program folder and an optional installed-resources
 * folder live in one mutex-guarded state. to_native_path resolves paths under the program folder
 * either there or, for a named resource the program folder lacks, in the installed folder.
 * Case-insensitive matching decodes UTF-8 and compares case-folded code points.
 */
#include "platform/paths.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <dirent.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace platform {
namespace {

// The installed resources: where they are and the names that are theirs.
struct Installed_resources {
    std::string folder;
    std::vector<std::string> names;
};

// Every field is read and written under mutex; app_dir stays empty until it is set or first asked
// for.
struct Path_state {
    std::mutex mutex;
    std::string root = "/";
    std::optional<std::string> app_dir;
    // Replaced whole, never changed: a caller keeps its copy without the lock.
    std::shared_ptr<const Installed_resources> resources;
};

Path_state& state() {
    static Path_state* s = new Path_state;  // used by exit handlers too
    return *s;
}

// A lone "/" is kept, so "/a/b//" gives "/a/b" and "//" gives "/".
std::string without_trailing_slashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Gives the folder of the running executable from /proc/self/exe, or "/" when the executable sits
// at the top; when the link cannot be read it falls back to the working folder, then to "/".
std::string executable_folder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        std::string exe(buf, static_cast<size_t>(n));
        size_t slash = exe.rfind('/');
        if (slash != std::string::npos) return slash == 0 ? "/" : exe.substr(0, slash);
    }
    if (getcwd(buf, sizeof buf)) return buf;
    return "/";
}

std::string join(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

bool exists(const std::string& p) {
    struct stat st;
    // lstat is used, so a dangling symbolic link still counts as existing.
    return lstat(p.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` ignoring case; the byte-wise
// smallest when several do.
std::optional<std::string> find_ignoring_case(const std::string& folder, std::string_view name) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = readdir(dir)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        // readdir order is unspecified, so taking the byte-wise smallest keeps the choice the same
        // from run to run.
        if (equal_ignoring_case(entry, name) && (!best || entry < *best)) best = std::string(entry);
    }
    closedir(dir);
    return best;
}

// "*.txt" is a pattern; "*." alone is not.
bool is_pattern(const std::string& name) { return name.size() > 2 && name.compare(0, 2, "*.") == 0; }

// Whether the top-level entry `entry` of a program folder is the resource
// `name`: equal ignoring case, or for a "*.ext" name a file name with that
// extension.
bool is_resource(const std::string& name, std::string_view entry) {
    if (!is_pattern(name)) return equal_ignoring_case(entry, name);
    const std::string_view ext = std::string_view(name).substr(1);
    // ext keeps its dot, and the entry must be longer than it: "Readme.TXT" matches "*.txt", but
    // ".txt" does not.
    return entry.size() > ext.size() && equal_ignoring_case(entry.substr(entry.size() - ext.size()), ext);
}

// The resource name the entry is, or null.
const std::string* resource_named(const std::vector<std::string>& names, std::string_view entry) {
    // The first matching name in list order wins.
    for (const std::string& name : names)
        if (is_resource(name, entry)) return &name;
    return nullptr;
}

bool has_entry(const std::string& folder, std::string_view name) {
    return exists(join(folder, name)) || find_ignoring_case(folder, name).has_value();
}

bool is_empty_folder(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    // A path that cannot be opened as a folder, such as a plain file, counts as not empty, so a
    // file of that name is a resource of the program folder's own.
    if (!dir) return false;
    bool empty = true;
    while (dirent* e = readdir(dir)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        empty = false;
        break;
    }
    closedir(dir);
    return empty;
}

// Whether a program folder has the resource `name` of its own: an entry of
// that name, unless it is an empty folder (as the string manager once made
// "langres" in every new program folder); for a "*.ext" name any file with
// that extension, as a "langres" of its own stands for all the texts.
bool has_own_resource(const std::string& folder, const std::string& name) {
    if (is_pattern(name)) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) return false;
        bool found = false;
        while (dirent* e = readdir(dir)) {
            std::string_view entry(e->d_name);
            if (entry == "." || entry == ".." || !is_resource(name, entry)) continue;
            found = true;
            break;
        }
        closedir(dir);
        return found;
    }
    // The exact name is tried first; the case-insensitive scan runs only when it is absent.
    std::string path = join(folder, name);
    if (!exists(path)) {
        const std::optional<std::string> match = find_ignoring_case(folder, name);
        if (!match) return false;
        path = join(folder, *match);
    }
    return !is_empty_folder(path);
}

std::shared_ptr<const Installed_resources> installed_resources() {
    std::lock_guard lock(state().mutex);
    return state().resources;
}

// The folder a path inside the program folder resolves in: the installed
// resources' when its first component names one that the program folder
// lacks and that folder has.
std::string resolving_folder(const std::string& app_native, std::string_view rest) {
    const std::shared_ptr<const Installed_resources> resources = installed_resources();
    if (!resources || resources->folder == app_native) return app_native;
    size_t pos = 0;
    std::string_view first;
    // The first component that is neither empty nor "." decides: "/./langres/en.txt" is decided by
    // "langres", and a ".." first keeps the path in the program folder.
    while (pos < rest.size()) {
        size_t next = rest.find('/', pos);
        if (next == std::string_view::npos) next = rest.size();
        first = rest.substr(pos, next - pos);
        pos = next + 1;
        if (!first.empty() && first != ".") break;
        first = {};
    }
    if (first.empty() || first == "..") return app_native;
    const std::string* name = resource_named(resources->names, first);
    // Redirects only when the component is a known resource, the program folder has none of its
    // own, and the installed folder really has that entry.
    if (!name || has_own_resource(app_native, *name) || !has_entry(resources->folder, first)) return app_native;
    return resources->folder;
}

}  // namespace

void set_device_root(const std::string& native_folder) {
    std::lock_guard lock(state().mutex);
    // An empty folder means "/".
    state().root = native_folder.empty() ? "/" : without_trailing_slashes(native_folder);
}

std::string device_root() {
    std::lock_guard lock(state().mutex);
    return state().root;
}

void set_app_directory(const std::string& native_folder) {
    // An empty folder is ignored and keeps the current setting.
    if (native_folder.empty()) return;
    std::lock_guard lock(state().mutex);
    state().app_dir = without_trailing_slashes(native_folder);
}

std::string app_directory() {
    std::lock_guard lock(state().mutex);
    // Computed once on first use and cached, under the lock so concurrent first calls agree.
    if (!state().app_dir) state().app_dir = executable_folder();
    return *state().app_dir;
}

std::string to_device_path(std::string_view native_path) {
    std::string root = device_root();
    std::string p(native_path);
    // The root is stripped only at a component boundary: with root "/data", "/data/app/x" becomes
    // "\app\x", while "/database/x" only has its slashes turned into backslashes.
    if (root != "/" && p.size() >= root.size() && p.compare(0, root.size(), root) == 0 &&
        (p.size() == root.size() || p[root.size()] == '/'))
        p = p.substr(root.size());
    std::replace(p.begin(), p.end(), '/', '\\');
    while (p.size() > 1 && p.back() == '\\') p.pop_back();
    // The top of the device is the empty string, so "/" with root "/" and "/data" with root
    // "/data" both give "".
    if (p == "\\") p.clear();
    return p;
}

std::string app_directory_device() { return to_device_path(app_directory()); }

std::string executable_directory() { return executable_folder(); }

void set_installed_resources(const std::string& native_folder, std::vector<std::string> names) {
    std::shared_ptr<const Installed_resources> resources;
    // An empty folder removes the installed resources; the new object is built before the lock is
    // taken and swapped in whole.
    if (!native_folder.empty())
        resources = std::make_shared<const Installed_resources>(
            Installed_resources{without_trailing_slashes(native_folder), std::move(names)});
    std::lock_guard lock(state().mutex);
    state().resources = std::move(resources);
}

std::string installed_resource_folder() {
    const std::shared_ptr<const Installed_resources> resources = installed_resources();
    if (!resources || resources->folder == app_directory()) return {};
    return resources->folder;
}

// Lists, sorted, the entries of the installed folder that are named resources the program folder
// has none of its own; empty when nothing is installed or it is installed in the program folder.
std::vector<std::string> installed_resources_lacking() {
    std::vector<std::string> lacking;
    const std::shared_ptr<const Installed_resources> resources = installed_resources();
    const std::string app_native = app_directory();
    if (!resources || resources->folder == app_native) return lacking;
    DIR* dir = opendir(resources->folder.c_str());
    if (!dir) return lacking;
    while (dirent* e = readdir(dir)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        const std::string* name = resource_named(resources->names, entry);
        if (name && !has_own_resource(app_native, *name)) lacking.emplace_back(entry);
    }
    closedir(dir);
    std::sort(lacking.begin(), lacking.end());
    return lacking;
}

std::string to_native_path(std::string_view device_path) {
    std::string path(device_path);
    std::replace(path.begin(), path.end(), '\\', '/');

    // With program folder "/data/app" and root "/data", app_device is "/app", so
    // "\APP\Langres\en.txt" splits into the program folder and the rest "/Langres/en.txt".
    std::string app_native = app_directory();
    std::string app_device = to_device_path(app_native);
    std::replace(app_device.begin(), app_device.end(), '\\', '/');

    std::string base;
    std::string_view rest;
    // A leading slash means absolute on the device; anything else is relative to the program
    // folder.
    if (!path.empty() && path[0] == '/') {
        // Case-insensitive and only at a component boundary. When the program folder is the device
        // root, app_device is empty and every absolute path counts as inside it.
        bool in_app = path.size() >= app_device.size() &&
                      equal_ignoring_case(std::string_view(path).substr(0, app_device.size()), app_device) &&
                      (path.size() == app_device.size() || path[app_device.size()] == '/');
        if (in_app) {
            rest = std::string_view(path).substr(app_device.size());
            base = resolving_folder(app_native, rest);
        } else {
            // E.g. with root "/data", "\etc\x" gives base "/data" and rest "/etc/x".
            base = device_root();
            rest = path;
        }
    } else {
        rest = path;
        base = resolving_folder(app_native, rest);
    }

    std::string result = base;
    bool parent_exists = true;
    size_t pos = 0;
    // The <= makes sure the last component, which has no slash after it, is handled; empty and "."
    // components are dropped.
    while (pos <= rest.size()) {
        size_t next = rest.find('/', pos);
        if (next == std::string_view::npos) next = rest.size();
        std::string_view component = rest.substr(pos, next - pos);
        pos = next + 1;
        if (component.empty() || component == ".") continue;
        std::string candidate = join(result, component);
        // While each parent exists, a missing component is looked up ignoring case; after the
        // first one that is not found, the remaining components are appended as given. A ".." is
        // appended literally without a lookup.
        if (parent_exists && component != ".." && !exists(candidate)) {
            if (auto match = find_ignoring_case(result, component)) {
                result = join(result, *match);
                continue;
            }
            parent_exists = false;
        }
        result = std::move(candidate);
    }
    return result;
}

// Decodes both strings as UTF-8 one code point at a time and compares their simple case folds, so
// a letter that folds to several letters, such as ß to ss, does not match them. Both strings must
// also end together.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a.data());
    const auto* pb = reinterpret_cast<const uint8_t*>(b.data());
    int32_t ia = 0, ib = 0;
    const auto na = static_cast<int32_t>(a.size()), nb = static_cast<int32_t>(b.size());
    while (ia < na && ib < nb) {
        UChar32 ca, cb;
        int32_t sa = ia, sb = ib;
        U8_NEXT(pa, ia, na, ca);
        U8_NEXT(pb, ib, nb, cb);
        if (ca < 0 || cb < 0) {
            // Malformed sequences compare as their bytes.
            if (ia - sa != ib - sb || std::string_view(a.data() + sa, ia - sa) != std::string_view(b.data() + sb, ib - sb))
                return false;
            continue;
        }
        if (ca != cb && u_foldCase(ca, U_FOLD_CASE_DEFAULT) != u_foldCase(cb, U_FOLD_CASE_DEFAULT)) return false;
    }
    return ia == na && ib == nb;
}

}  // namespace platform
