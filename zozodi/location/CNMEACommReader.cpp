#include "zozodi/location/CNMEACommReader.h"

#include "platform/clock.h"
#include "platform/log.h"
#include "zozodi/location/CNMEAparser.h"

namespace zozodi {

CNMEACommReader::CNMEACommReader(const CString& portName, int baudRate, bool nmeaLog, Clock clock)
    : m_Port(CCommPortWin32::create(portName.c_str())),
      m_Log(nmeaLog ? std::make_unique<CNMEALog>(clock ? clock : &platform::tick_count_ms) : nullptr) {
    if (!m_Port->isOpen() || !m_Port->setupSpeed(baudRate)) {
        platform::log_printf("CNMEACommReader: cannot open %s at %d baud", portName.c_str(), baudRate);
        m_Port.reset();
    }
}

CNMEACommReader::~CNMEACommReader() { close(); }

bool CNMEACommReader::isOpen() { return m_Port && m_Port->isOpen(); }

int CNMEACommReader::readInto(CNMEAparser& parser) {
    if (!m_Port) return -1;
    const int n = m_Port->read(parser.writePtr(), parser.freeSpace());
    if (n <= 0) return n;
    if (m_Log) m_Log->write(parser.writePtr(), static_cast<size_t>(n));
    parser.feed(n);
    return n;
}

int CNMEACommReader::write(const void* bytes, int count) { return m_Port ? m_Port->write(bytes, count) : -1; }

void CNMEACommReader::close() {
    if (m_Port) m_Port->close();
    m_Port.reset();
    // The log ends with the port, not with the last holder of the reader (a
    // finished reader thread may let go of it later): once the provider has
    // stopped, every byte read is on disk and the log can be replayed.
    m_Log.reset();
}

void CNMEACommReader::interrupt() {
    if (m_Port) m_Port->stop();
    if (m_Pause) m_Pause->interrupt();
}

}  // namespace zozodi
