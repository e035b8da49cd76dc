/*
 * Provides a POSIX-backed Engine_file. open_engine_file converts the path to native form and opens
 * it as a regular file in the chosen mode. read, write and seek work on that descriptor and return
 * -1 on failure. The descriptor closes on close() or on destruction, and open_error keeps the
 * error from opening.
 */
#include "navcore/engine_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/regular_file.h"

namespace navcore {
namespace {

class Posix_file final : public Engine_file {
public:
    Posix_file(const std::string& path, Mode mode) {
        const int flags = mode == read_only ? O_RDONLY : mode == write_only ? O_WRONLY : O_RDWR;
        // Never waits on a FIFO or a device; a folder or anything else that
        // is no regular file is refused.
        fd_ = platform::open_regular_file(path, flags, 0, &open_error_);
    }
    ~Posix_file() override { close(); }

    bool is_open() const override { return fd_ >= 0; }

    int64_t size() override {
        struct stat st{};
        if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
        return st.st_size;
    }

    int64_t seek(uint64_t offset) override {
        // lseek takes a signed off_t, so offsets above INT64_MAX are refused.
        if (fd_ < 0 || offset > uint64_t(INT64_MAX)) return -1;
        off_t r = lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
        return r < 0 ? -1 : r;
    }

    int64_t read(void* buffer, size_t count) override {
        if (fd_ < 0) return -1;
        // Like the system's read call: loops over short reads until the
        // count or the end of the file.
        size_t done = 0;
        while (done < count) {
            ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            // An error after some bytes have arrived reports those bytes, like a short read. -1
            // comes back only when nothing was read.
            if (n < 0) return done ? static_cast<int64_t>(done) : -1;
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return static_cast<int64_t>(done);
    }

    int64_t write(const void* buffer, size_t count) override {
        if (fd_ < 0) return -1;
        size_t done = 0;
        while (done < count) {
            ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            // A write that returns 0 is treated like an error, so the loop cannot spin without
            // progress.
            if (n <= 0) return done ? static_cast<int64_t>(done) : -1;
            done += static_cast<size_t>(n);
        }
        return static_cast<int64_t>(done);
    }

    void close() override {
        if (fd_ >= 0) ::close(fd_);
        // Once fd_ is -1, a second close, including the one in the destructor, does nothing.
        fd_ = -1;
    }

    int open_error() const override { return open_error_; }

private:
    int fd_ = -1;
    int open_error_ = 0;
};

}  // namespace

std::unique_ptr<Engine_file> open_engine_file(const std::string& path, Engine_file::Mode mode) {
    return std::make_unique<Posix_file>(platform::to_native_path(path), mode);
}

}  // namespace navcore
