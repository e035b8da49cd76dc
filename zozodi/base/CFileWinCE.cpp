/*
 * Implements CFileBase over a POSIX descriptor. open() turns the CFileFlags into open(2) modes and
 * opens only regular files. read and write retry when a signal interrupts them. On any failure the
 * method logs, keeps errno in m_lastError, and returns -1 or false.
 */
#include "zozodi/base/CFileWinCE.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/regular_file.h"
#include "zozodi/base/FileSystem.h"

namespace zozodi {
namespace {

// Cuts the pointer to its low bits for the %x of the log lines.
unsigned short_address(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// Only file_write gives O_WRONLY, both bits give O_RDWR, and anything else gives O_RDONLY. The
// else-if chain lets the lowest creation flag win: file_write|file_create_always (0x22) gives
// O_WRONLY|O_CREAT|O_TRUNC.
int open_mode(int flags) {
    int mode;
    switch (flags & (file_read | file_write)) {
    case file_write: mode = O_WRONLY; break;
    case file_read | file_write: mode = O_RDWR; break;
    default: mode = O_RDONLY; break;
    }
    if (flags & file_create_new)
        mode |= O_CREAT | O_EXCL;
    else if (flags & file_create_always)
        mode |= O_CREAT | O_TRUNC;
    else if (flags & file_open_always)
        mode |= O_CREAT;
    return mode;
}

}  // namespace

CFileWinCE::~CFileWinCE() { close(); }

std::unique_ptr<CFileWinCE> CFileWinCE::create(const CPath& path, int flags) {
    auto file = std::make_unique<CFileWinCE>();
    // With an empty path the object stays closed.
    if (!path.empty()) file->open(path, flags);
    return file;
}

std::unique_ptr<CFileWinCE> CFileWinCE::create(const char* path, int flags) { return create(CPath(path), flags); }

std::unique_ptr<CFileWinCE> CFileWinCE::create(const CString& path, int flags) {
    return create(CPath(path), flags);
}

bool CFileWinCE::open(const CString& path, int flags) {
    // An open file is never reopened in place; close() must come first.
    if (m_open) return false;
    // A FIFO or a device named here must not hold up the caller: anything
    // but a regular file is refused at once.
    int error = 0;
    // A created file gets mode 0600 with file_private and 0644 otherwise, both reduced by the
    // process umask.
    const int fd =
        platform::open_regular_file(native_path(CPath(path)), open_mode(flags), flags & file_private ? 0600 : 0644, &error);
    if (fd < 0) {
        m_lastError = error;
        platform::log_printf("CFileWinCE::open(%s, %x): failed (%d, %s)", path.c_str(), static_cast<unsigned>(flags),
                             m_lastError, platform::file_error_text(error).c_str());
        return false;
    }
    m_fd = fd;
    m_open = true;
    return true;
}

void CFileWinCE::close() {
    // Resets the descriptor, so a second close, such as the one in the destructor, does nothing
    // more.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_open = false;
}

int64_t CFileWinCE::read(void* buffer, size_t count) {
    ssize_t n;
    // Retries only on EINTR. A short count is returned as it is and is not completed here.
    do {
        n = ::read(m_fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        m_lastError = errno;
        platform::log_printf("CFileWinCE::read(%x, %d): failed (%d)", short_address(buffer), static_cast<int>(count),
                             m_lastError);
        return -1;
    }
    return n;
}

int64_t CFileWinCE::write(const void* buffer, size_t count) {
    ssize_t n;
    do {
        n = ::write(m_fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        m_lastError = errno;
        platform::log_printf("CFileWinCE::write(%x, %d): failed (%d)", short_address(buffer), static_cast<int>(count),
                             m_lastError);
        return -1;
    }
    return n;
}

int64_t CFileWinCE::seek(int64_t offset, int origin) {
    // Any origin other than 0 or 1 counts from the end, as CFileBase states.
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (pos < 0) {
        m_lastError = errno;
        platform::log_printf("CFileWinCE::seek(%d, %d): failed (%d)", static_cast<int>(offset), origin, m_lastError);
        return -1;
    }
    return pos;
}

int64_t CFileWinCE::size() {
    struct stat st;
    if (fstat(m_fd, &st) != 0) {
        m_lastError = errno;
        platform::log_printf("CFileWinCE::size(): failed (%d)", m_lastError);
        return -1;
    }
    return st.st_size;
}

// False when the file is closed or when fsync fails.
bool CFileWinCE::flush() { return m_fd >= 0 && fsync(m_fd) == 0; }

}  // namespace zozodi
