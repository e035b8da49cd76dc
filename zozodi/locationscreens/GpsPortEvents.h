#pragma once
// The events of the serial receiver's page: a search or a single try asked
// for, its end (found or not), and the progress a search reports while it
// probes. The result and progress events carry the number of the search
// that made them, so that the page drops what a search it has given up on
// still delivers.
#include <cstdint>
#include <memory>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CEvent.h"

namespace zozodi {

class CCommPortWin32;

// "zozodi.event.StartFindPort": search the given port (every port without
// one) at the given rate (every rate at 0).
class CStartFindPortEvent : public CEvent {
    ZOZODI_CLASS(CStartFindPortEvent)
public:
    CStartFindPortEvent() { m_Flags = flagStateMachine; }
    CStartFindPortEvent(const CString* port, int32_t rate) : CStartFindPortEvent() {
        if (port) {
            hasPortName = true;
            portName = *port;
        }
        baud = rate;
    }
    bool hasPortName = false;
    CString portName;
    int32_t baud = 0;
};

// "zozodi.event.PortTry": one port at one rate.
class CPortTryEvent : public CEvent {
    ZOZODI_CLASS(CPortTryEvent)
public:
    CPortTryEvent() { m_Flags = flagStateMachine; }
    CPortTryEvent(const CString& port, int32_t rate) : CPortTryEvent() {
        portName = port;
        baud = rate;
    }
    CString portName;
    int32_t baud = 0;
};

// "zozodi.event.PortFound": a receiver answered at that port and rate. A
// port object it carries is closed with the event.
class CPortFoundEvent : public CEvent {
    ZOZODI_CLASS(CPortFoundEvent)
public:
    CPortFoundEvent() { m_Flags = flagStateMachine; }
    CPortFoundEvent(const char* port, int32_t rate, uint32_t search);
    ~CPortFoundEvent() override;

    char portName[256] = {};
    int32_t baud = 0;
    std::shared_ptr<CCommPortWin32> commPort;
    uint32_t searchNumber = 0;
};

// "zozodi.event.PortNotFound": no port answered.
class CPortNotFoundEvent : public CEvent {
    ZOZODI_CLASS(CPortNotFoundEvent)
public:
    CPortNotFoundEvent() { m_Flags = flagStateMachine; }
    explicit CPortNotFoundEvent(uint32_t search) : CPortNotFoundEvent() { searchNumber = search; }
    uint32_t searchNumber = 0;
};

// "zozodi.event.PortScanProgress": the port (then the rate) a search now
// probes, handed from the search's thread to the page's.
class CPortScanProgressEvent : public CEvent {
    ZOZODI_CLASS(CPortScanProgressEvent)
public:
    CPortScanProgressEvent() = default;
    uint32_t searchNumber = 0;
    bool newPort = false;  // a port (its rate not yet chosen), else a rate
    CString portName;
    int32_t baud = 0;
};

}  // namespace zozodi
