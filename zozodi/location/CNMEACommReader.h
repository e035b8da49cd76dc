#pragma once
// CNMEACommReader: NMEA from a serial port (a GPS receiver). A read waits
// at most about 500 ms for bytes; a stop from another thread wakes it.
#include <cstdio>
#include <memory>

#include "zozodi/base/CString.h"
#include "zozodi/device/CCommPortWin32.h"
#include "zozodi/location/INMEAReader.h"

namespace zozodi {

class CNMEACommReader : public INMEAReader {
public:
    // Opens the port and sets its speed; when either fails the reader is
    // not open.
    CNMEACommReader(const CString& portName, int baudRate);
    ~CNMEACommReader() override;

    bool isOpen() override;
    bool isLive() override { return true; }
    int readInto(CNMEAparser& parser) override;
    int write(const void* bytes, int count) override;
    void close() override;
    void interrupt() override;

private:
    std::unique_ptr<CCommPortWin32> m_Port;
    // The raw NMEA log; its writer is not built yet, so it is never open.
    std::FILE* m_Log = nullptr;
};

}  // namespace zozodi
