#pragma once
// CTryGPSPort: one listening attempt at an open port and one speed, run on
// its own thread ("TryGPSPort"). It sets the speed and reads until a valid
// NMEA sentence of a GPS receiver (talker GP) arrives or it is told to stop,
// then signals the done event when it found one.
//
// The worker shares ownership of its port, and lets go of it before its run
// ends; the search stops the worker (running flag cleared, the port's read
// woken) and waits for its thread before it sets another speed on the port
// or closes it, so no worker reads a closed port and two never read one.
#include <atomic>
#include <memory>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CWinHandle.h"

namespace zozodi {

class CCommPortWin32;
class IGPSPortScanListener;

class CTryGPSPort : public CRunnable {
public:
    CTryGPSPort(std::shared_ptr<CCommPortWin32> port, int baudRate, IGPSPortScanListener* listener,
                CRefPtr<CWinHandle> done);

    int run() override;
    // Clears the running flag; the search wakes a blocked read itself
    // (CCommPortWin32::stop).
    void requestStop() override;

    bool found() const { return m_Found.load(std::memory_order_acquire); }

private:
    std::shared_ptr<CCommPortWin32> m_Port;
    const int m_BaudRate;
    IGPSPortScanListener* const m_Listener;
    std::atomic<bool> m_Running{true};
    std::atomic<bool> m_Found{false};
    CRefPtr<CWinHandle> m_Done;
};

}  // namespace zozodi
