/*
 * Keeps one running instance per folder by holding an exclusive flock on the lock file, and lets
 * later starts reach the holder through a Unix stream socket beside it. acquire takes the lock and
 * binds the socket. listen starts a thread whose serve loop polls the socket together with an
 * eventfd and hands each accepted client to answer, one client at a time. release writes the
 * eventfd, joins the thread, then closes and unlinks. send is the client side, writing one command
 * line and reading one reply line.
 */
#include "zozodi/device/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/log.h"
#include "zozodi/base/CrashReport.h"

namespace zozodi {

namespace {

// Copies the path with its terminating NUL, so a path of sizeof sun_path characters or more is
// refused: the terminator needs the last byte.
bool socketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Commands are short: a longer line is not one of ours.
constexpr size_t maxCommand = 256;
constexpr int ioTimeoutMs = 2000;

// Reads one byte per read, so nothing past the newline is consumed. The time left is recomputed
// before each byte, so the whole line shares one deadline. True on a newline, or at end of stream
// after at least one byte. False on timeout, poll failure, an empty stream, or maxCommand bytes
// without a newline.
bool readLine(int fd, std::string& line, std::chrono::steady_clock::time_point until) {
    line.clear();
    while (line.size() < maxCommand) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) return false;
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return !line.empty();
        if (c == '\n') return true;
        line += c;
    }
    return false;
}

// MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE. A failed send just stops,
// and the reader then sees a short line or none.
void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += size_t(n);
    }
}

}  // namespace

SingleInstance::~SingleInstance() { release(); }

// Returns running only when flock reports EWOULDBLOCK, meaning another process holds the lock; any
// other lock error is failed. It returns first even when the socket cannot be made: this process
// then owns the folder but cannot be reached.
SingleInstance::Outcome SingleInstance::acquire(const std::string& folder) {
    const std::string lockPath = folder + "/" + lockFileName;
    m_LockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_LockFd < 0) {
        platform::log_printf("SingleInstance: cannot open %s: %s", lockPath.c_str(), std::strerror(errno));
        return Outcome::failed;
    }
    // LOCK_NB makes a second start fail at once instead of blocking until the first instance
    // exits.
    if (::flock(m_LockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_LockFd);
        m_LockFd = -1;
        if (error == EWOULDBLOCK) return Outcome::running;
        platform::log_printf("SingleInstance: cannot lock %s: %s", lockPath.c_str(), std::strerror(error));
        return Outcome::failed;
    }
    m_SocketPath = folder + "/" + socketFileName;
    sockaddr_un address;
    if (!socketAddress(m_SocketPath, address)) {
        platform::log_printf("SingleInstance: the folder's path is too long for a local socket; "
                             "later starts cannot reach this one");
        m_SocketPath.clear();
        return Outcome::first;
    }
    // We hold the lock: a socket file left there is a dead instance's.
    ::unlink(m_SocketPath.c_str());
    m_ListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // bind refuses an existing path, which is why the stale file is unlinked first.
    const bool bound = m_ListenFd >= 0 && ::bind(m_ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Only we may connect; answer() checks the peer's user as well.
    if (bound) ::chmod(m_SocketPath.c_str(), 0600);
    // On failure m_ListenFd is -1 and the path is cleared, so listen() does nothing and release()
    // unlinks nothing.
    if (!bound || ::listen(m_ListenFd, 8) != 0) {
        platform::log_printf("SingleInstance: cannot listen on %s: %s", m_SocketPath.c_str(), std::strerror(errno));
        if (m_ListenFd >= 0) ::close(m_ListenFd);
        m_ListenFd = -1;
        m_SocketPath.clear();
    }
    return Outcome::first;
}

// Does nothing without a listening socket or when the thread already runs. If the eventfd cannot
// be made, no thread is started.
void SingleInstance::listen(std::function<std::string(const std::string&)> handler) {
    if (m_ListenFd < 0 || m_Thread.joinable()) return;
    m_Handler = std::move(handler);
    m_StopFd = ::eventfd(0, EFD_CLOEXEC);
    if (m_StopFd < 0) return;
    m_Thread = std::thread([this] {
        run_thread_guarded([this] {
            serve();
            return 0;
        });
    });
}

// Waits with no timeout until a client connects or release() writes the stop eventfd; any event on
// the stop descriptor ends the loop, and EINTR retries. Clients are served in turn on this thread,
// so a slow handler delays the next connection.
void SingleInstance::serve() {
    for (;;) {
        pollfd fds[2] = {{m_ListenFd, POLLIN, 0}, {m_StopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = ::accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        answer(client);
        ::close(client);
    }
}

// Peers whose uid differs from this process's are dropped unanswered. The handler runs on the
// listener thread, and its reply gets a newline appended; without a handler the reply is
// "unknown".
void SingleInstance::answer(int client) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        platform::log_printf("SingleInstance: a connection from another user was refused");
        return;
    }
    std::string command;
    if (!readLine(client, command, std::chrono::steady_clock::now() + std::chrono::milliseconds(ioTimeoutMs))) return;
    platform::log_printf("SingleInstance: command \"%s\"", command.c_str());
    writeAll(client, (m_Handler ? m_Handler(command) : std::string("unknown")) + "\n");
}

// The thread is stopped and joined before its descriptors close, so serve never polls a closed fd.
// The lock closes last, after the socket file is removed. A second call finds every descriptor at
// -1 and does nothing.
void SingleInstance::release() {
    if (m_Thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_StopFd, &one, sizeof one);
        m_Thread.join();
    }
    if (m_StopFd >= 0) ::close(m_StopFd);
    m_StopFd = -1;
    if (m_ListenFd >= 0) {
        ::close(m_ListenFd);
        ::unlink(m_SocketPath.c_str());
    }
    m_ListenFd = -1;
    if (m_LockFd >= 0) ::close(m_LockFd);
    m_LockFd = -1;
}

// Returns empty when the path is too long, a socket cannot be made, no connection succeeds by the
// deadline, or no complete reply arrives. Connection is retried every 50 ms, so a waitMs of 5000
// gives about 100 attempts.
std::string SingleInstance::send(const std::string& folder, const std::string& command, unsigned waitMs) {
    sockaddr_un address;
    if (!socketAddress(folder + "/" + socketFileName, address)) return {};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // The running instance may still be opening its socket.
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return {};
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            writeAll(fd, command + "\n");
            std::string reply;
            // The answer may take long (a screenshot of a large screen): the
            // caller's wait covers it, but never less than the usual I/O time.
            const bool ok = readLine(fd, reply, std::max(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(ioTimeoutMs)));
            ::close(fd);
            return ok ? reply : std::string();
        }
        ::close(fd);
        // Checked after a failed connect, so a waitMs of 0 still makes one attempt.
        if (std::chrono::steady_clock::now() >= until) return {};
        ::usleep(50000);
    }
}

}  // namespace zozodi
