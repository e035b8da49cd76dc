#pragma once
// CGPSPortScanner: finds the serial port and speed at which a GPS receiver
// talks NMEA. It opens candidate ports, sets candidate speeds and listens a
// short time at each for one valid sentence, telling its listener every
// step. Each listening attempt runs on a thread of its own ("TryGPSPort");
// the asynchronous forms run the whole search on a thread too
// ("AssyncTryGPSPort", "AssyncGPSScanProc") and keep copies of what they
// are given, so the caller's texts may go at once. The listener must outlive
// every search it watches.
//
// Before a port gets its next speed, or is closed, the attempt's worker is
// stopped and waited for: one port is never read by two workers, nor after
// it was closed.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/handle.h"
#include "zozodi/base/CString.h"

namespace zozodi {

class CCommPortWin32;
class CCommPortEnumeratorWin32;
class IGPSPortScanListener;

class CGPSPortScanner {
public:
    // The speeds a search tries, in this order.
    static constexpr int speeds[] = {57600, 38400, 19200, 9600, 4800};

    // A closed port object; the program's serial ports unless a test says.
    using PortFactory = std::function<std::shared_ptr<CCommPortWin32>()>;
    // An enumeration of the candidate ports, at its first entry.
    using EnumeratorFactory = std::function<std::unique_ptr<CCommPortEnumeratorWin32>()>;
    // Waits up to `ms` for an attempt's done event; true when it was
    // signalled. Tests end the wait when their fake port has gone silent.
    using DoneWait = std::function<bool(platform::Handle done, uint32_t ms)>;

    explicit CGPSPortScanner(IGPSPortScanListener* listener = nullptr);

    void setListener(IGPSPortScanListener* listener) { m_Listener = listener; }
    IGPSPortScanListener* listener() const { return m_Listener; }
    void setPortFactory(PortFactory factory);
    void setEnumeratorFactory(EnumeratorFactory factory);
    void setDoneWait(DoneWait wait);
    // Where the candidate ports come from (the settings screen lists them).
    const EnumeratorFactory& enumeratorFactory() const { return m_EnumeratorFactory; }

    // One attempt at that port and speed, its end reported. Synchronous: the
    // open port where a receiver was found, else null. Asynchronous: runs on
    // a thread of its own and returns null at once.
    std::shared_ptr<CCommPortWin32> tryIt(const CString& portName, int baudRate, float timeoutSeconds,
                                          bool async);

    // A search chosen by what is given: port and speed, one attempt; port
    // only (speed 0), every speed there; speed only (no port), that speed on
    // every port; neither, every speed on every port.
    void scan(bool async, const char* portName, int baudRate, float timeoutSeconds);

    // What a search needs; one copy per search.
    struct Context {
        IGPSPortScanListener* listener = nullptr;
        PortFactory makePort;
        EnumeratorFactory makeEnumerator;
        DoneWait waitDone;
    };

private:
    Context context() const;

    IGPSPortScanListener* m_Listener;
    PortFactory m_PortFactory;
    EnumeratorFactory m_EnumeratorFactory;
    DoneWait m_DoneWait;
};

}  // namespace zozodi
