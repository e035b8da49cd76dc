#pragma once
// CNMEACommReader: NMEA from a serial port (a GPS receiver). A read waits
// at most about 500 ms for bytes; a stop from another thread wakes it.
// With the NMEA log on, every byte read is copied to a log file of this
// reader's own (CNMEALog) before it is parsed.
#include <cstdint>
#include <memory>

#include "zozodi/base/CString.h"
#include "zozodi/device/CCommPortWin32.h"
#include "zozodi/location/CNMEALog.h"
#include "zozodi/location/INMEAReader.h"

namespace zozodi {

class CNMEACommReader : public INMEAReader {
public:
    using Clock = int64_t (*)();

    // Opens the port and sets its speed; when either fails the reader is
    // not open. `nmeaLog` opens the log now; `clock` gives its flush ticks.
    CNMEACommReader(const CString& portName, int baudRate, bool nmeaLog = false, Clock clock = nullptr);
    ~CNMEACommReader() override;

    bool isOpen() override;
    bool isLive() override { return true; }
    int readInto(CNMEAparser& parser) override;
    int write(const void* bytes, int count) override;
    void close() override;
    void interrupt() override;

    // Null when the log is off.
    const CNMEALog* log() const { return m_Log.get(); }

private:
    std::unique_ptr<CCommPortWin32> m_Port;
    std::unique_ptr<CNMEALog> m_Log;
};

}  // namespace zozodi
