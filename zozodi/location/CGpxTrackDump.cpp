/*
 * Writes the GPX track file. The constructor creates the file with the header followed at once by
 * the closing text. add turns each fix into a track-point line and queues it, and writePending
 * puts the queued lines plus a fresh closing text over the old closing text at the end of the
 * file. The mutex shared by add, flush and writePending keeps the pending text, the last line and
 * the flush tick consistent between the provider's thread and the shutdown thread. When the file
 * could not be created, add and flush return at once.
 */
#include "zozodi/location/CGpxTrackDump.h"

#include <cstring>

#include "zozodi/base/CFileWinCE.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/TracksFolder.h"

namespace zozodi {
namespace {

// Radians to degrees by 180/pi computed in single precision (180 over the
// float nearest pi), widened: the file's figures stay those the device's
// dumps had.
constexpr double degrees_per_radian = 57.2957763671875;

// Text content: the label comes from a provider and may hold anything.
CString escapedText(const CString& text) {
    // Walks the text once. Runs of ordinary characters are copied in one piece, and an entity goes
    // in place of each &, < or >. The terminating NUL copies the last run and ends the loop. For
    // example a<b&c becomes a&lt;b&amp;c. Quotes stay as they are, which element text allows.
    CString out;
    const char* start = text.c_str();
    for (const char* p = start;; ++p) {
        const char* entity = nullptr;
        switch (*p) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '\0': break;
            default: continue;
        }
        // Only a non-empty run is appended; two special characters in a row leave an empty run
        // between them.
        if (p > start) out += CString::fromBytes(std::string_view(start, static_cast<size_t>(p - start)));
        if (!entity) break;
        out += entity;
        start = p + 1;
    }
    return out;
}

// The metadata time is written in UTC with the Z suffix, while the track's name shows the local
// time, the same local time the file name is built from.
CString header(const TrackTimes& times) {
    const CDateTime& u = times.utc;
    const CDateTime& l = times.local;
    CString text;
    text.format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\r\n"
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\""
        " xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\""
        " xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\""
        " creator=\"Oregon 400t\" version=\"1.1\""
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
        " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd"
        " http://www.garmin.com/xmlschemas/GpxExtensions/v3 http://www8.garmin.com/xmlschemas/GpxExtensionsv3.xsd"
        " http://www.garmin.com/xmlschemas/TrackPointExtension/v1"
        " http://www8.garmin.com/xmlschemas/TrackPointExtensionv1.xsd\">\r\n"
        "  <metadata>\r\n"
        "    <link href=\"%s\">\r\n"
        "      <text>%s</text>\r\n"
        "    </link>\r\n"
        "    <time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>\r\n"
        "  </metadata>\r\n"
        "  <trk>\r\n"
        "    <name>%s track (%04d-%02d-%02d %02d:%02d:%02d)</name>\r\n"
        "    <trkseg>\r\n",
        CGpxTrackDump::product_web_address, CGpxTrackDump::product_name, u.year, u.month, u.day, u.hour, u.minute,
        u.second, CGpxTrackDump::product_name, l.year, l.month, l.day, l.hour, l.minute, l.second);
    return text;
}

}  // namespace

CGpxTrackDump::CGpxTrackDump(Clock clock) : m_Clock(clock) {
    // One TrackTimes snapshot serves both the file name and the header, so the two cannot differ
    // by a second.
    const TrackTimes times = TrackTimes::now();
    m_Path = prepareTracksFolder();
    // With no tracks folder, m_File stays null and the dump stays closed.
    if (m_Path.empty()) return;
    m_Path.append(trackFileName(times.local, "gpx"));
    // The user's location history: readable by the owner only.
    std::unique_ptr<CFileWinCE> file =
        CFileWinCE::create(m_Path, file_read | file_write | file_create_always | file_private);
    if (!file || !file->isOpen()) return;
    // The header and closing text are written together, so the new file is a complete track with
    // no points from the start.
    CString text = header(times);
    text += closing_text;
    file->write(text.c_str(), text.byteSize() - 1);
    m_File = std::move(file);
}

CGpxTrackDump::~CGpxTrackDump() { flush(); }

CString CGpxTrackDump::trackPointLine(const CLocationFix& fix) {
    const CDateTime& t = fix.fixTime;
    const bool typed = !fix.type.empty();
    CString line;
    line.format(
        "      <trkpt lat=\"%lf\" lon=\"%lf\"><ele>%.2lf</ele><speed>%.2lf</speed><course>%.1lf</course>"
        "<time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>%s%s%s</trkpt>\r\n",
        fix.latitude * degrees_per_radian, fix.longitude * degrees_per_radian, fix.altitude, fix.speed,
        fix.heading * degrees_per_radian, t.year, t.month, t.day, t.hour, t.minute, t.second, typed ? "<type>" : "",
        typed ? escapedText(fix.type).c_str() : "", typed ? "</type>" : "");
    return line;
}

void CGpxTrackDump::add(const CLocationFix& fix) {
    if (!m_File) return;
    CString line = trackPointLine(fix);
    std::lock_guard<std::mutex> guard(m_Lock);
    // Only a line identical to the previous one, time included, is dropped, so just repeats within
    // the same second with unchanged values are lost.
    if (line != m_LastLine) {
        m_Pending += line;
        m_LastLine = line;
    }
    // The first add writes at once; after that, a write waits until flush_period_ms has passed
    // since the last one. With adds at ticks 0, 1000 through 6000, writes happen at 0 and at 5000.
    if (!m_Flushed || m_Clock() - m_LastFlushTick >= flush_period_ms) writePending();
}

void CGpxTrackDump::flush() {
    if (!m_File) return;
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Pending.empty()) writePending();
}

void CGpxTrackDump::writePending() {
    // Failures are not fatal: the next flush writes over the same end again.
    CString text = m_Pending;
    text += closing_text;
    // The closing text is 31 bytes, so a 1000-byte file is written from offset 969, replacing it.
    // A file shorter than that is not sought.
    const int64_t closing = static_cast<int64_t>(std::strlen(closing_text));
    const int64_t size = m_File->size();
    if (size >= closing) m_File->seek(size - closing, 0);
    m_File->write(text.c_str(), text.byteSize() - 1);
    m_File->flush();
    m_Pending.clear();
    m_LastFlushTick = m_Clock();
    m_Flushed = true;
}

}  // namespace zozodi
