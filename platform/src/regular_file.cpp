/*
 * Opens and reads files only when they are regular files, and resolves absolute paths for files
 * that may not exist yet. read_regular_file builds on open_regular_file. Failures are reported as
 * errno values through an optional error pointer, with two codes of this file's own that
 * file_error_text turns into text.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

// The two codes reuse the values of ENODEV and ENOLINK, so they fit wherever an errno fits.
// file_error_text checks for them before calling strerror_r.
static_assert(not_a_regular_file == ENODEV);
static_assert(dangling_link == ENOLINK);

// Always opens with O_NONBLOCK so that a FIFO or device can't stall the open. It then checks the
// type on the open descriptor rather than on the name, and clears O_NONBLOCK again unless the
// caller asked for it. On failure it returns -1 with the reason in both *error and errno; on
// success *error is 0.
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

// Refuses a file whose stat size is over limit before reading anything. It then reads at most
// limit plus one byte, so with limit 10 an 11-byte result gives EFBIG. out is left empty on any
// failure.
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
        // One byte beyond the limit tells a longer file: a device or a
        // file that grows is never read further.
        const size_t room = limit - out.size() + 1;
        const ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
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

// When realpath fails with ENOENT and the name itself is absent, only the last part may be
// missing. "/tmp/new.txt" resolves /tmp and appends "new.txt", a bare "new.txt" resolves ".", and
// "/x" gives "/x". Trailing slashes are dropped first, and a missing folder fails with realpath's
// errno.
bool resolve_file_path(const std::string& native_path, std::string& resolved, int* error) {
    int reason = 0;
    if (char* whole = ::realpath(native_path.c_str(), nullptr)) {
        resolved = whole;
        std::free(whole);
    } else if ((reason = errno) == ENOENT) {
        struct stat st {};
        if (::lstat(native_path.c_str(), &st) == 0) {
            // The name is there, so it is a link whose target is not.
            reason = dangling_link;
        } else {
            // A new file: its folder must be there.
            std::string folder = native_path;
            while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            const size_t slash = folder.rfind('/');
            const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
            folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
            if (name.empty() || name == "." || name == "..") {
                reason = ENOENT;
            } else if (char* base = ::realpath(folder.c_str(), nullptr)) {
                const std::string parent(base);
                std::free(base);
                resolved = parent + (parent == "/" ? "" : "/") + name;
                reason = 0;
            } else {
                reason = errno;
            }
        }
    }
    if (reason != 0) resolved.clear();
    if (error) *error = reason;
    return reason == 0;
}

std::string file_error_text(int error) {
    if (error == not_a_regular_file) return "not a regular file";
    if (error == dangling_link) return "a symbolic link to nothing";
    char text[256];
    // The GNU form returns the text, which may or may not be `text`.
    return std::string(strerror_r(error, text, sizeof text));
}

}  // namespace platform
