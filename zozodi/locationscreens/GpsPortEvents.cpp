/*
 * Registers the five port-search event classes under their names, and defines the found event's
 * constructor and destructor.
 */
#include "zozodi/locationscreens/GpsPortEvents.h"

#include <cstring>

#include "zozodi/device/CCommPortWin32.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CStartFindPortEvent, CEvent, "zozodi.event.StartFindPort")
ZOZODI_REGISTER_CLASS(CPortTryEvent, CEvent, "zozodi.event.PortTry")
ZOZODI_REGISTER_CLASS(CPortFoundEvent, CEvent, "zozodi.event.PortFound")
ZOZODI_REGISTER_CLASS(CPortNotFoundEvent, CEvent, "zozodi.event.PortNotFound")
ZOZODI_REGISTER_CLASS(CPortScanProgressEvent, CEvent, "zozodi.event.PortScanProgress")

CPortFoundEvent::CPortFoundEvent(const char* port, int32_t rate, uint32_t search) : CPortFoundEvent() {
    // At most 255 bytes are copied into an already zeroed array, so the name stays terminated. A
    // null port leaves the name empty.
    if (port) std::strncpy(portName, port, sizeof portName - 1);
    baud = rate;
    searchNumber = search;
}

CPortFoundEvent::~CPortFoundEvent() {
    if (commPort) commPort->close();
}

}  // namespace zozodi
