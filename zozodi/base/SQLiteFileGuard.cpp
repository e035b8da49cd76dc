/*
 * Registers a copy of SQLite's default Unix VFS as the new default. The copy resolves names with
 * platform::resolve_file_path, and open goes through guardedOpen. The system-call swap changes the
 * table shared by the Unix file systems, so opens through the original VFS are checked too.
 * install_sqlite_file_guard does the setup once per process.
 */
#include "zozodi/base/SQLiteFileGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/log.h"
#include "platform/regular_file.h"

namespace zozodi {
namespace {

// sqlite3_vfs_register keeps this pointer, so the structure must outlive every connection; that is
// why it is static rather than local.
sqlite3_vfs g_guarded;

int guardedFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    std::string resolved;
    int error = 0;
    if (!platform::resolve_file_path(name, resolved, &error)) {
        platform::log_printf("SQLite: %s cannot be opened: %s", name, platform::file_error_text(error).c_str());
        return SQLITE_CANTOPEN;
    }
    // The resolved name and its terminating zero must fit in the size bytes SQLite gives. A name
    // of exactly size characters is refused, because the zero would not fit.
    if (size <= 0 || resolved.size() >= size_t(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, resolved.c_str(), resolved.size() + 1);
    return SQLITE_OK;
}

bool sqliteMayOpen(const char* path, const struct stat& st) {
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return true;
    return S_ISCHR(st.st_mode) && (std::strcmp(path, "/dev/urandom") == 0 || std::strcmp(path, "/dev/null") == 0);
}

int guardedOpen(const char* path, int flags, int mode) {
    int fd;
    do {
        // O_NONBLOCK is added so that opening a FIFO does not wait for a writer. The loop retries
        // an open interrupted by a signal.
        fd = ::open(path, flags | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fd;
    struct stat st {};
    int reason = 0;
    if (::fstat(fd, &st) != 0) {
        reason = errno;
    } else if (!sqliteMayOpen(path, st)) {
        reason = platform::not_a_regular_file;
        platform::log_printf("SQLite: %s cannot be opened: %s", path, platform::file_error_text(reason).c_str());
    } else if ((flags & O_NONBLOCK) == 0) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) reason = errno;
    }
    if (reason == 0) return fd;
    ::close(fd);
    // errno is set after close, so SQLite sees the reason for the refusal and not the result of
    // close.
    errno = reason;
    return -1;
}

}  // namespace

void install_sqlite_file_guard() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
        if (!system) {
            platform::log_printf("SQLite: no file system to guard");
            return;
        }
        // Every Unix file system of SQLite shares one table of system calls.
        if (!system->xSetSystemCall ||
            system->xSetSystemCall(system, "open", reinterpret_cast<sqlite3_syscall_ptr>(&guardedOpen)) != SQLITE_OK)
            platform::log_printf("SQLite: opens of %s cannot be guarded", system->zName);
        // The copy is taken after the system-call swap. Apart from the name, the link and the path
        // resolution, its methods are the original's.
        g_guarded = *system;
        g_guarded.zName = "zozodi-guarded";
        g_guarded.pNext = nullptr;
        g_guarded.xFullPathname = &guardedFullPathname;
        if (sqlite3_vfs_register(&g_guarded, 1) != SQLITE_OK)
            platform::log_printf("SQLite: the guarded file system cannot be installed");
    });
}

}  // namespace zozodi
