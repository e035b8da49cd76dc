#include "support/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "support/wait_for.h"

namespace navtest {

bool make_fifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool returns_without_waiting_on(const std::filesystem::path& fifo, const std::function<void()>& body) {
    std::atomic<bool> done{false};
    std::thread runner([&] {
        body();
        done = true;
    });
    const bool returned = wait_for([&] { return done.load(); });
    if (!returned) {
        // A reader or a writer waiting in open() goes on once the other end
        // has been opened (O_RDWR opens both without waiting itself); its
        // reads then end at once with nothing.
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    runner.join();
    return returned;
}

}  // namespace navtest
