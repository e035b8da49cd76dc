#pragma once
// INMEAReader: where the NMEA providers get their bytes, a recorded file
// (CNMEAFileReader) or a serial port (CNMEACommReader). Only the reader
// thread reads; the bytes go straight into the parser's buffer.
#include "zozodi/base/CObjectBase.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/location/CReaderPause.h"

namespace zozodi {

class CNMEAparser;

class INMEAReader : public virtual CObjectBase {
public:
    virtual bool isOpen() = 0;
    // True for a receiver, false for a replay.
    virtual bool isLive() = 0;
    // Reads what is there into the parser and feeds it: the bytes fed, 0
    // when none came (a port's time-out), -1 at the end of a file, on an
    // error or when closed.
    virtual int readInto(CNMEAparser& parser) = 0;
    // Bytes to the receiver; -1 where there is none.
    virtual int write(const void* bytes, int count) = 0;
    // Only once the reader thread has left readInto.
    virtual void close() = 0;
    // Cuts a read in progress short (a port read returns what it has); any
    // thread. Waits of the reader go through its pause, which is
    // interrupted beside it.
    virtual void interrupt() {}

    // The pause the reader waits on (the reader thread's own), so that a
    // stop also cuts its waits short.
    void setPause(const CRefPtr<CReaderPause>& pause) { m_Pause = pause; }

protected:
    CRefPtr<CReaderPause> m_Pause;
};

}  // namespace zozodi
