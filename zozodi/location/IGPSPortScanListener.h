#pragma once
// IGPSPortScanListener: who watches a GPS port search (the port search
// screen). Its calls come from the search's threads (or the caller's, for a
// synchronous search), one at a time for one search, and must return soon.
#include <memory>

namespace zozodi {

class CCommPortWin32;

class IGPSPortScanListener {
public:
    // Codes of onScanError.
    enum ScanError {
        kCannotOpen = 0,      // the port cannot be opened
        kReadFailed = 1,      // reading from the port failed
        kCannotSetSpeed = 2,  // the baud rate cannot be set
        kNoSentence = 3,      // no valid NMEA sentence within the time-out
    };

    virtual ~IGPSPortScanListener() = default;

    // False: leave this port out.
    virtual bool onTryPort(const char* portName) = 0;
    // False: leave this speed out.
    virtual bool onTrySpeed(int baudRate) = 0;
    // A receiver talks at that port and speed; the port is open. True
    // accepts it and ends the search: the listener keeps the port and closes
    // it when done. False goes on searching.
    virtual bool onPortFound(const char* portName, int baudRate, const std::shared_ptr<CCommPortWin32>& port) = 0;
    // A search that found nothing, or an accepted find, has ended.
    virtual void onScanFinished() = 0;
    virtual void onScanError(int code) = 0;
    // Asked before each port and speed; true stops the search.
    virtual bool isScanCancelled() = 0;
};

}  // namespace zozodi
