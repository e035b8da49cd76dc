#pragma once
// CGpxTrackDump: the location manager's GPX 1.1 track of every fix its
// provider delivers ("Enable GPX logging"). The file is created with the
// manager, in the "tracks" folder, and holds one track with one segment.
// After every flush it is a complete document: each flush writes the
// pending track points over the closing text at the end of the file and
// the closing text after them.
//
// Lines accumulate in memory and reach the file at most once per 5 s (the
// first at once); a line equal to the one before it is kept once. The
// points still pending at the program's orderly exit are written by
// flush(), which the manager's shutdown calls, and by the destructor.
//
// Threads: add runs on the provider's thread, flush on the thread that
// shuts the manager down; a lock of its own keeps them apart.
#include <cstdint>
#include <memory>
#include <mutex>

#include "zozodi/base/CPath.h"
#include "zozodi/base/CString.h"

namespace zozodi {

class CFileWinCE;
struct CLocationFix;

class CGpxTrackDump {
public:
    using Clock = int64_t (*)();

    static constexpr int64_t flush_period_ms = 5000;
    // The web address in the metadata link: the product's, once it has one.
    static constexpr const char* product_web_address = "https://wayfindorix.invalid/";
    static constexpr const char* product_name = "Wayfindorix";
    // Written after the last track point, and overwritten by the next ones.
    static constexpr const char* closing_text = "    </trkseg>\r\n  </trk>\r\n</gpx>";

    // Creates the file (replacing one of the same name) and writes the
    // header and closing text. A file that cannot be created leaves the
    // dump closed for the whole run; `clock` gives the flush ticks.
    explicit CGpxTrackDump(Clock clock);
    ~CGpxTrackDump();
    CGpxTrackDump(const CGpxTrackDump&) = delete;
    CGpxTrackDump& operator=(const CGpxTrackDump&) = delete;

    bool isOpen() const { return m_File != nullptr; }
    const CPath& path() const { return m_Path; }

    // Every fix the provider delivers, also those the manager drops.
    void add(const CLocationFix& fix);
    // Writes the pending points now.
    void flush();

    // The track-point line of a fix, CR LF included.
    static CString trackPointLine(const CLocationFix& fix);

private:
    // Lock held.
    void writePending();

    Clock m_Clock;
    CPath m_Path;
    std::mutex m_Lock;
    std::unique_ptr<CFileWinCE> m_File;
    CString m_Pending;
    CString m_LastLine;
    int64_t m_LastFlushTick = 0;
    bool m_Flushed = false;
};

}  // namespace zozodi
