#include "zozodi/location/CTryGPSPort.h"

#include "platform/event.h"
#include "zozodi/device/CCommPortWin32.h"
#include "zozodi/location/CNMEAparser.h"
#include "zozodi/location/IGPSPortScanListener.h"
#include "zozodi/location/INMEAListener.h"

namespace zozodi {

namespace {

// Hears every decoded sentence; the parser decodes only those of a GPS
// receiver with a correct checksum.
class SentenceDetector : public INMEAListener {
public:
    SentenceDetector() { everySentence = true; }
    void onNMEAData(const CNMEAData&) override { found = true; }
    bool found = false;
};

}  // namespace

CTryGPSPort::CTryGPSPort(std::shared_ptr<CCommPortWin32> port, int baudRate, IGPSPortScanListener* listener,
                         CRefPtr<CWinHandle> done)
    : m_Port(std::move(port)), m_BaudRate(baudRate), m_Listener(listener), m_Done(std::move(done)) {}

int CTryGPSPort::run() {
    // Only this thread touches the member from here on; the reference goes
    // before the run ends, whatever way it ends.
    std::shared_ptr<CCommPortWin32> port = std::move(m_Port);
    CNMEAparser parser;
    SentenceDetector detector;
    parser.setListener(&detector);

    if (!port->setupSpeed(m_BaudRate)) {
        if (m_Listener) m_Listener->onScanError(IGPSPortScanListener::kCannotSetSpeed);
        return 0;
    }
    while (m_Running.load(std::memory_order_acquire) && !detector.found) {
        const int n = port->read(parser.writePtr(), parser.freeSpace());
        if (n < 0) {
            if (m_Listener) m_Listener->onScanError(IGPSPortScanListener::kReadFailed);
            return 0;
        }
        parser.feed(n);
    }
    port.reset();
    m_Found.store(detector.found, std::memory_order_release);
    platform::event_set(m_Done->handle());
    return 0;
}

void CTryGPSPort::requestStop() { m_Running.store(false, std::memory_order_release); }

}  // namespace zozodi
