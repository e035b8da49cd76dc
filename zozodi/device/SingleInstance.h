#pragma once
// One running program per program folder. The first instance holds a lock
// on "zozodi.lock" in the folder and answers on the local socket
// "zozodi.sock" beside it (only to processes of the same user). A later
// start finds the lock taken, tells the running instance to come to the
// front, and ends.
//
// Commands, one line each, answered with one line:
//   "front"      bring the window to the front (the display flag stays)
//   "show 1"     the window's private show message (1125): show and front
//   "show 0"     the same: hide; redraws are ignored until "show 1"
//   "screenshot" write what the window shows to "screenshots/window.png"
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace zozodi {

class SingleInstance {
public:
    enum class Outcome { first, running, failed };
    static constexpr const char* lockFileName = "zozodi.lock";
    static constexpr const char* socketFileName = "zozodi.sock";

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock of the folder (native path) and opens the socket;
    // connections wait until listen().
    Outcome acquire(const std::string& folder);
    // Answers commands on a thread of its own; the handler's text is the reply.
    void listen(std::function<std::string(const std::string& command)> handler);
    // Ends the listener and gives the lock and the socket up.
    void release();

    // Sends a command to the instance running in the folder and returns its
    // reply; empty when none answered within `waitMs`.
    static std::string send(const std::string& folder, const std::string& command, unsigned waitMs = 5000);

private:
    void serve();
    void answer(int client);

    std::string m_SocketPath;
    int m_LockFd = -1;
    int m_ListenFd = -1;
    int m_StopFd = -1;
    std::function<std::string(const std::string&)> m_Handler;
    std::thread m_Thread;
};

}  // namespace zozodi
