/*
 * Maps device paths to Linux paths through platform::to_native_path and runs one POSIX or
 * std::filesystem call per operation, turning every failure into false. The folder operations
 * first strip trailing backslashes. Create, copy and move first make the path absolute with
 * CPath::makeAbsolute. setAppDirectory hands a '/'-separated native path to the platform layer.
 */
#include "zozodi/base/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace zozodi {
namespace {

CPath without_trailing_backslashes(const CString& path) {
    CPath p(path);
    while (p.length() > 1 && p.charAt(p.length() - 1) == '\\') p.erase(p.length() - 1);
    return p;
}

std::string absolute_native(const CString& path) {
    CPath p(path);
    p.makeAbsolute();
    return platform::to_native_path(p.view());
}

}  // namespace

CPath getAppDirectory() { return CPath(CString::fromBytes(platform::app_directory_device())); }

void setAppDirectory(const CString& path) {
    if (path.empty()) return;
    std::string p = path.str();
    for (char& c : p)
        if (c == '\\') c = '/';
    // The path is not empty here, so p[0] exists. With a device root of "/srv/dev", "/maps"
    // becomes "/srv/dev/maps". A root of "/" is not prefixed, which would give "//maps".
    if (p[0] == '/') {
        std::string root = platform::device_root();
        p = root == "/" ? p : root + p;
    } else {
        std::error_code ec;
        std::filesystem::path cwd = std::filesystem::current_path(ec);
        // Without a working directory the program folder stays as it was.
        if (ec) return;
        p = (cwd / p).string();
    }
    platform::set_app_directory(p);
}

std::string native_path(const CString& path) { return platform::to_native_path(path.view()); }

bool file_exists(const CString& path) {
    if (path.empty()) return false;
    struct stat st;
    return stat(native_path(path).c_str(), &st) == 0;
}

bool has_wildcards(const CString& path) {
    return path.findChar('*') != CString::npos || path.findChar('?') != CString::npos;
}

bool delete_file(const CString& path) {
    if (path.empty()) return false;
    return unlink(native_path(path).c_str()) == 0;
}

bool is_directory(const CString& path) {
    if (path.empty() || has_wildcards(path)) return false;
    struct stat st;
    // Stripping the trailing separators first lets "maps\" be checked as the folder "maps".
    return stat(native_path(without_trailing_backslashes(path)).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool create_directory(const CString& path) {
    CPath p = without_trailing_backslashes(path);
    return mkdir(absolute_native(p).c_str(), 0755) == 0;
}

bool create_private_directory(const CString& path) {
    CPath p = without_trailing_backslashes(path);
    return mkdir(absolute_native(p).c_str(), 0700) == 0;
}

bool copy_file(const CString& from, const CString& to) {
    std::error_code ec;
    return std::filesystem::copy_file(absolute_native(from), absolute_native(to),
                                      std::filesystem::copy_options::overwrite_existing, ec);
}

bool move_file(const CString& from, const CString& to) {
    std::string source = absolute_native(from), target = absolute_native(to);
    // With RENAME_NOREPLACE the existence check and the rename are one atomic step.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only a file system or kernel that lacks the flag (EINVAL, ENOSYS) falls back. Any other
    // error, EEXIST for an existing target among them, is a failure.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace flag: check, then rename.
    struct stat st;
    // lstat counts a dangling symbolic link at the target as existing. A target created between
    // this check and rename is overwritten.
    if (lstat(target.c_str(), &st) == 0) return false;
    return rename(source.c_str(), target.c_str()) == 0;
}

}  // namespace zozodi
