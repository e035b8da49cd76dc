#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

static_assert(not_a_regular_file == ENODEV);

int open_regular_file(const std::string& native_path, int flags, mode_t mode, int* error) {
    int fd;
    do {
        fd = ::open(native_path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    int reason = fd < 0 ? errno : 0;
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        reason = errno;
    } else if (fd >= 0 && !S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? EISDIR : not_a_regular_file;
    } else if (fd >= 0 && (flags & O_NONBLOCK) == 0) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) reason = errno;
    }
    if (fd >= 0 && reason != 0) {
        ::close(fd);
        fd = -1;
    }
    if (error) *error = reason;
    if (fd < 0) errno = reason;
    return fd;
}

bool read_regular_file(const std::string& native_path, std::string& out, size_t limit, int* error) {
    out.clear();
    int reason = 0;
    const int fd = open_regular_file(native_path, O_RDONLY, 0, &reason);
    if (fd < 0) {
        if (error) *error = reason;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        if (static_cast<unsigned long long>(st.st_size) > limit) reason = EFBIG;
        else out.reserve(static_cast<size_t>(st.st_size));
    }
    char buffer[65536];
    while (reason == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = errno;
        } else if (n == 0) {
            break;
        } else if (out.size() + static_cast<size_t>(n) > limit) {
            reason = EFBIG;  // grew while being read
        } else {
            out.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (reason != 0) out.clear();
    if (error) *error = reason;
    return reason == 0;
}

std::string file_error_text(int error) {
    if (error == not_a_regular_file) return "not a regular file";
    char text[256];
    // The GNU form returns the text, which may or may not be `text`.
    return std::string(strerror_r(error, text, sizeof text));
}

}  // namespace platform
