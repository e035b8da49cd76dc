#pragma once
// A serial port by its device name ("COM3:", "GPD1:", see platform/serial_port.h
// for how names find Linux devices). Reads wait at most 500 ms in all and
// 20 ms between bytes; writes 1000 ms plus 10 ms per byte. One reader thread
// at a time; stop() from another thread wakes it.
#include <memory>

#include "platform/serial_port.h"
#include "zozodi/base/CString.h"

namespace zozodi {

class CCommPortWin32 {
public:
    CCommPortWin32() = default;
    virtual ~CCommPortWin32();
    CCommPortWin32(const CCommPortWin32&) = delete;
    CCommPortWin32& operator=(const CCommPortWin32&) = delete;

    // A closed port, opened when a name is given; the caller checks isOpen().
    static std::unique_ptr<CCommPortWin32> create(const char* name);

    // A name with or without trailing colons opens the same port.
    virtual bool open(const CString& name);
    virtual void close();
    // Wakes a blocked read, and makes later reads return at once; any thread.
    virtual void stop();
    // Takes back stop() once the stopped reader has left: reads wait again.
    virtual void clearStop();
    // Line speed; false when closed. Writes the settings only when the speed
    // differs.
    virtual bool setupSpeed(int baud);
    // Bytes read, 0 after the time-outs or when closed, -1 on an error.
    virtual int read(void* buffer, int count);
    virtual int write(const void* buffer, int count);
    // 0, or the error number of the last try; retries "not ready" up to
    // `retries` tries in all, 1 ms apart.
    int getCommState(int& baud, int retries);

    bool isOpen() const { return m_bOpen; }
    const CString& name() const { return m_name; }

    // The open name: trailing colons removed, one appended.
    static CString normaliseName(const CString& name);

private:
    bool m_bOpen = false;
    CString m_name;
    platform::Serial_port m_port;
};

}  // namespace zozodi
