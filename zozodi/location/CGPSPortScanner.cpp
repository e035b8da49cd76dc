/*
 * Runs the GPS port search. search picks one of four strategies from whether a port name and a
 * speed were given, and each strategy ends in oneAttempt or allSpeeds, which open a port from the
 * context's factory and call listen once per speed. listen starts a CTryGPSPort worker on a thread
 * of its own and waits on its done event through the context's wait function. It then stops the
 * worker and the port and destroys the thread before the next speed or the close. Each step goes
 * to the listener when there is one. SearchRunnable carries copies of the Context and the
 * arguments, so an asynchronous search needs nothing from the scanner or the caller once it has
 * started.
 */
#include "zozodi/location/CGPSPortScanner.h"

#include "platform/log.h"
#include "platform/wait.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CThread.h"
#include "zozodi/base/CWinHandle.h"
#include "zozodi/device/CCommPortEnumeratorWin32.h"
#include "zozodi/device/CCommPortWin32.h"
#include "zozodi/location/CTryGPSPort.h"
#include "zozodi/location/IGPSPortScanListener.h"

namespace zozodi {

namespace {

using Context = CGPSPortScanner::Context;

// The listener's answers, with those of an absent listener.
bool tryPort(const Context& c, const CString& name) { return c.listener ? c.listener->onTryPort(name.c_str()) : true; }
bool trySpeed(const Context& c, int baud) { return c.listener ? c.listener->onTrySpeed(baud) : true; }
bool portFound(const Context& c, const CString& name, int baud, const std::shared_ptr<CCommPortWin32>& port) {
    return c.listener ? c.listener->onPortFound(name.c_str(), baud, port) : true;
}
void finished(const Context& c) {
    if (c.listener) c.listener->onScanFinished();
}
void error(const Context& c, int code) {
    if (c.listener) c.listener->onScanError(code);
}
// Unlike the other questions, an absent listener means no cancel, so the search runs to its end.
bool cancelled(const Context& c) { return c.listener && c.listener->isScanCancelled(); }

// Listens at the open port at one speed for up to the time-out; true when a
// receiver spoke. The worker has ended when this returns, and the port's
// reads wait again.
bool listen(const Context& c, const std::shared_ptr<CCommPortWin32>& port, int baud, float timeoutSeconds) {
    // The event is handed to the worker, and its signal ends the wait below before the time-out.
    CRefPtr<CWinHandle> done = CWinHandle::createEvent(false, false);
    CRefPtr<CTryGPSPort> worker(new CTryGPSPort(port, baud, c.listener, done));
    CThread* thread = CThread::create(worker.get(), CString("TryGPSPort"), false, 0, 0);
    // Seconds become milliseconds, clamped. Zero, negative and NaN give 0 (NaN fails the > test),
    // and 4e9 ms or more gives one less than platform::infinite, so a huge time-out never becomes
    // the infinite wait. For example 2.5 s gives 2500 ms. 4e9 is below 2^32, so the cast cannot
    // overflow.
    const float product = timeoutSeconds * 1000.0f;
    const uint32_t ms = product > 0.0f ? (product < 4.0e9f ? static_cast<uint32_t>(product) : platform::infinite - 1) : 0;
    // When no thread could be made, nothing is waited for and the attempt counts as silent.
    const bool signalled = thread && c.waitDone(done->handle(), ms);
    // The order matters. The worker is told to stop, then port->stop() wakes a read it may be
    // blocked in, then Destroy waits without limit for the thread to end. Only after that does
    // clearStop let the port's reads wait again for the next speed.
    if (thread) {
        worker->requestStop();
        port->stop();
        CThread::Destroy(thread, false, platform::infinite);
        port->clearStop();
    }
    // A signalled event is not enough; the worker's found() must also say a receiver spoke.
    const bool found = signalled && worker->found();
    if (!found) error(c, IGPSPortScanListener::kNoSentence);
    return found;
}

// The listener's answers to tryPort and trySpeed are not used here; the attempt runs regardless.
// On success the port comes back still open and the end is reported whatever reportEnd says. On
// failure the port is closed, and reportEnd decides whether the end is reported, so that a walk
// over many ports reports it once, itself.
std::shared_ptr<CCommPortWin32> oneAttempt(const Context& c, const CString& name, int baud, float timeoutSeconds,
                                           bool reportEnd) {
    std::shared_ptr<CCommPortWin32> port = c.makePort();
    tryPort(c, name);
    if (!port->open(name)) {
        error(c, IGPSPortScanListener::kCannotOpen);
    } else {
        trySpeed(c, baud);
        if (listen(c, port, baud, timeoutSeconds)) {
            portFound(c, name, baud, port);
            finished(c);
            return port;
        }
    }
    port->close();
    port.reset();
    if (reportEnd) finished(c);
    return nullptr;
}

// The port is opened once and the speeds are tried on it highest first. A speed the listener
// declines is skipped, and a receiver the listener rejects in onPortFound does not end the walk:
// the next speed is tried. Cancel is checked before each speed. On success the port is left open
// and is not closed here.
bool allSpeeds(const Context& c, const CString& name, float timeoutSeconds, bool reportEnd) {
    std::shared_ptr<CCommPortWin32> port = c.makePort();
    if (tryPort(c, name)) {
        if (!port->open(name)) {
            error(c, IGPSPortScanListener::kCannotOpen);
        } else {
            for (int baud : CGPSPortScanner::speeds) {
                if (cancelled(c)) break;
                if (!trySpeed(c, baud)) continue;
                if (listen(c, port, baud, timeoutSeconds) && portFound(c, name, baud, port)) {
                    finished(c);
                    return true;
                }
            }
            port->close();
        }
    }
    port.reset();
    if (reportEnd) finished(c);
    return false;
}

// Tries each port in enumeration order at one speed. The first port that answers ends the walk,
// and its oneAttempt has already reported the end. So the end is reported here only when no port
// answered, which includes a cancelled walk.
void oneSpeedEveryPort(const Context& c, int baud, float timeoutSeconds) {
    std::unique_ptr<CCommPortEnumeratorWin32> ports = c.makeEnumerator();
    bool found = false;
    // A null enumerator, or one that is not active, counts as no ports, and the search just
    // reports its end.
    while (ports && ports->isActive() && !ports->isEnd()) {
        if (cancelled(c)) break;
        const CString name = ports->current();
        if (oneAttempt(c, name, baud, timeoutSeconds, false)) {
            found = true;
            break;
        }
        ports->next();
    }
    if (ports) ports->close();
    if (!found) finished(c);
}

// Ports form the outer loop and speeds the inner one: every speed of a port is tried before the
// next port is opened. With the five speeds and N ports that is up to 5N listens, each lasting up
// to the time-out.
void everySpeedEveryPort(const Context& c, float timeoutSeconds) {
    std::unique_ptr<CCommPortEnumeratorWin32> ports = c.makeEnumerator();
    bool found = false;
    while (ports && ports->isActive() && !ports->isEnd()) {
        if (cancelled(c)) break;
        const CString name = ports->current();
        if (allSpeeds(c, name, timeoutSeconds, false)) {
            found = true;
            break;
        }
        ports->next();
    }
    if (ports) ports->close();
    if (!found) finished(c);
}

// A null name and a zero baud mean "not given". A name with baud 0 goes to allSpeeds, and a null
// name with 4800 goes to oneSpeedEveryPort.
void search(const Context& c, const CString* name, int baud, float timeoutSeconds) {
    if (name && baud) {
        oneAttempt(c, *name, baud, timeoutSeconds, true);
    } else if (name) {
        allSpeeds(c, *name, timeoutSeconds, true);
    } else if (baud) {
        oneSpeedEveryPort(c, baud, timeoutSeconds);
    } else {
        everySpeedEveryPort(c, timeoutSeconds);
    }
}

// An asynchronous search with copies of what it was given.
class SearchRunnable : public CRunnable {
public:
    // Everything is taken by value so the thread owns its copies. hasName keeps a null port name
    // apart from an empty one, since scan turns a null name into an empty CString.
    SearchRunnable(Context context, bool hasName, CString name, int baud, float timeoutSeconds, bool attempt)
        : m_Context(std::move(context)),
          m_HasName(hasName),
          m_Name(std::move(name)),
          m_Baud(baud),
          m_Timeout(timeoutSeconds),
          m_Attempt(attempt) {}

    // The return value is 0 in every case; only the listener hears the outcome.
    int run() override {
        if (m_Attempt) {
            oneAttempt(m_Context, m_Name, m_Baud, m_Timeout, true);
        } else {
            search(m_Context, m_HasName ? &m_Name : nullptr, m_Baud, m_Timeout);
        }
        return 0;
    }

private:
    // These are copies of the scanner's listener and functions taken at the call, so setters used
    // on the scanner afterwards do not reach a running search.
    const Context m_Context;
    const bool m_HasName;
    const CString m_Name;
    const int m_Baud;
    const float m_Timeout;
    const bool m_Attempt;
};

}  // namespace

// The defaults are a fresh serial port object per attempt, the platform's port enumerator, and a
// plain wait on the done handle; the setters replace each of them.
CGPSPortScanner::CGPSPortScanner(IGPSPortScanListener* listener)
    : m_Listener(listener),
      m_PortFactory([] { return std::make_shared<CCommPortWin32>(); }),
      m_EnumeratorFactory([] { return CCommPortEnumeratorWin32::create(); }),
      m_DoneWait([](platform::Handle done, uint32_t ms) { return platform::wait_for(done, ms); }) {}

void CGPSPortScanner::setPortFactory(PortFactory factory) { m_PortFactory = std::move(factory); }

void CGPSPortScanner::setDoneWait(DoneWait wait) { m_DoneWait = std::move(wait); }

void CGPSPortScanner::setEnumeratorFactory(EnumeratorFactory factory) {
    m_EnumeratorFactory = std::move(factory);
}

// Copies the members rather than referring to them, so a search does not depend on the scanner
// outliving it.
CGPSPortScanner::Context CGPSPortScanner::context() const { return {m_Listener, m_PortFactory, m_EnumeratorFactory, m_DoneWait}; }

std::shared_ptr<CCommPortWin32> CGPSPortScanner::tryIt(const CString& portName, int baudRate, float timeoutSeconds,
                                                       bool async) {
    platform::log_printf("CGPSPortScanner::tryIt(%s,%d,%f,%s)", portName.c_str(), baudRate,
                         static_cast<double>(timeoutSeconds), async ? "assync" : "sync");
    if (!async) return oneAttempt(context(), portName, baudRate, timeoutSeconds, true);
    // No handle comes back to wait on; the listener's onScanFinished, which oneAttempt sends on
    // both outcomes when reportEnd is true, is the only sign of the end.
    CThread::create(new SearchRunnable(context(), true, portName, baudRate, timeoutSeconds, true),
                    CString("AssyncTryGPSPort"), true, 0, 0);
    return nullptr;
}

void CGPSPortScanner::scan(bool async, const char* portName, int baudRate, float timeoutSeconds) {
    // The empty text only fills the copy. Whether a port was named travels separately, as portName
    // != nullptr.
    const CString name(portName ? portName : "");
    if (!async) {
        search(context(), portName ? &name : nullptr, baudRate, timeoutSeconds);
        return;
    }
    CThread::create(new SearchRunnable(context(), portName != nullptr, name, baudRate, timeoutSeconds, false),
                    CString("AssyncGPSScanProc"), true, 0, 0);
}

}  // namespace zozodi
