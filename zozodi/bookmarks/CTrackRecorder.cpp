/*
 * Keeps the recorder's doubly linked list of tracks, loads it from the tracks folder, and appends
 * filtered location fixes to the current track. Starting a recording links a new track at the head
 * and subscribes to the location manager; stopping unsubscribes, then writes the track if it is
 * still listed. A save copies a track's info, boxes and, when its points are in memory, its
 * segments under the track's data lock, then writes outside it through the writer, otherwise
 * reading the point blocks from the old file. A generation count lets a save clear the changed
 * flag only when nothing changed during the write.
 */
#include "zozodi/bookmarks/CTrackRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "navcore/geo_math.h"
#include "platform/log.h"
#include "platform/regular_file.h"
#include "zozodi/base/CDirIterator.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/bookmarks/TrackListLock.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/TracksFolder.h"

namespace zozodi {
namespace {

using Guard = navcore::Mutex_guard;

// km/h in a byte: below 1 km/h gives 0, which addPoint refuses; from 255
// on the byte saturates.
uint8_t speedByte(double metresPerSecond) {
    const double kmh = metresPerSecond * 3.6;
    // Also catches NaN and negative speeds.
    if (!(kmh > 0)) return 0;
    if (kmh >= 255.0) return 255;
    return uint8_t(kmh);
}

// Hundredths of a degree in [0, 36000).
uint16_t headingField(double radians) {
    if (!std::isfinite(radians)) return 0;
    // Radians to hundredths of a degree, wrapped: fmod keeps the sign, so -pi/2 gives -9000, which
    // is then shifted to 27000.
    double h = std::fmod(radians * 57.29578 * 100.0, 36000.0);
    if (h < 0) h += 36000.0;
    const auto v = static_cast<uint32_t>(h);
    // A tiny negative remainder plus 36000 can round to exactly 36000, and that wraps to 0.
    return uint16_t(v >= 36000 ? 0 : v);
}

// The blocks of a track whose points are only in its file.
class FileBlocks {
public:
    explicit FileBlocks(const CPath& path)
        : m_Fd(path.empty() ? -1 : platform::open_regular_file(native_path(path), O_RDONLY)) {}
    ~FileBlocks() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    FileBlocks(const FileBlocks&) = delete;
    FileBlocks& operator=(const FileBlocks&) = delete;
    bool read(size_t index, uint8_t* out) const {
        if (m_Fd < 0) return false;
        // Blocks are counted after one leading block of the file: index 2 reads from 3 *
        // kTrackFileBlockBytes.
        const off_t at = off_t((index + 1) * kTrackFileBlockBytes);
        size_t done = 0;
        while (done < kTrackFileBlockBytes) {
            const ssize_t n = ::pread(m_Fd, out + done, kTrackFileBlockBytes - done, at + off_t(done));
            // An interrupted read retries, and a short read goes on from where it stopped; an
            // error or end of file ends the loop.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        // A block the file lacks reads as zero, as the box count allows.
        return true;
    }

private:
    int m_Fd;
};

}  // namespace

CTrackRecorder& CTrackRecorder::instance() {
    static CTrackRecorder recorder;
    return recorder;
}

CTrackRecorder::CTrackRecorder(CLocationManager* locations, Clock clock, Writer writer)
    : m_Locations(locations),
      m_Clock(clock ? clock : &tick_count_ms),
      m_Writer(writer ? std::move(writer) : Writer(writeTrackFileAtomically)) {}

CTrackRecorder::~CTrackRecorder() {
    // The autosave stops first, so trySave cannot run saveAll while the list is being torn down.
    m_Autosave.stop();
    bool listening;
    {
        std::lock_guard<std::mutex> guard(m_CurrentLock);
        listening = m_Listening;
        m_Listening = false;
        m_Current.reset();
    }
    // Removed after m_CurrentLock is released, the lock that onLocation holds while it handles a
    // fix.
    if (listening) locations().removeListener(this);
    // The links count both ways: cut them so that every track can go.
    std::lock_guard<std::mutex> guard(track_list_lock());
    CRefPtr<CTrack> t = std::move(m_Head);
    m_Tail.reset();
    while (t) {
        // m_Next is moved out before m_Prev is reset, so the walk holds the next track while the
        // current one lets go of its neighbours.
        CRefPtr<CTrack> next = std::move(t->m_Next);
        t->m_Prev.reset();
        t = std::move(next);
    }
}

CLocationManager& CTrackRecorder::locations() const {
    return m_Locations ? *m_Locations : CLocationManager::instance();
}

CRefPtr<CTrack> CTrackRecorder::first() const {
    std::lock_guard<std::mutex> guard(track_list_lock());
    return m_Head;
}

CRefPtr<CTrack> CTrackRecorder::current() const {
    std::lock_guard<std::mutex> guard(m_CurrentLock);
    return m_Current;
}

void CTrackRecorder::linkAtHead(const CRefPtr<CTrack>& track) {
    std::lock_guard<std::mutex> guard(track_list_lock());
    track->m_Prev.reset();
    track->m_Next = m_Head;
    if (m_Head)
        m_Head->m_Prev = track;
    else
        m_Tail = track;
    m_Head = track;
}

void CTrackRecorder::unlink(CTrack* track) {
    std::lock_guard<std::mutex> guard(track_list_lock());
    // keep holds the track while its neighbours drop their references to it. A track with no links
    // that is neither head nor tail leaves the list unchanged.
    CRefPtr<CTrack> keep(track);
    CRefPtr<CTrack> prev = std::move(track->m_Prev);
    CRefPtr<CTrack> next = std::move(track->m_Next);
    if (prev)
        prev->m_Next = next;
    else if (m_Head == track)
        m_Head = next;
    if (next)
        next->m_Prev = prev;
    else if (m_Tail == track)
        m_Tail = prev;
}

// "tracks/<year>_<mm>_<dd>_<hhmmss>.trk" of the start; a name that a file
// or another track already has gets "_2", "_3", ... before ".trk".
CPath CTrackRecorder::uniquePath(const CDateTime& start) const {
    // An empty path tells the caller the folder cannot be used.
    const CPath folder = prepareTracksFolder();
    if (folder.empty()) return CPath();
    CString base;
    base.format("%d_%02d_%02d_%02d%02d%02d", int(start.year), int(start.month), int(start.day), int(start.hour),
                int(start.minute), int(start.second));
    std::vector<CPath> taken;
    // Listed tracks may not have a file yet, so their paths are checked as well as the disk.
    for (CRefPtr<CTrack> t = first(); t; t = t->next()) taken.push_back(t->path());
    for (int n = 1;; ++n) {
        CPath path = folder;
        path.append(n == 1 ? base + ".trk" : base + CString().format("_%d.trk", n));
        bool used = file_exists(path);
        for (const CPath& p : taken) used = used || p == path;
        if (!used) return path;
    }
}

void CTrackRecorder::loadTracks() {
    Guard guard(m_Lock);
    const CPath folder = prepareTracksFolder();
    if (folder.empty()) return;
    for (CDirIterator it(folder, CString("tmp"), true, 0); it.valid(); it.next()) {
        const CString name = it.getFileName();
        CString lower = name;
        lower.makeLower();
        // Matched case-insensitively on the whole ".trk.tmp" ending, whatever the iterator's
        // filter let through.
        if (lower.view().size() < 8 || lower.view().substr(lower.view().size() - 8) != ".trk.tmp") continue;
        CPath path = folder;
        path.append(name);
        const bool deleted = delete_file(path);
        platform::log_printf("CTrackRecorder: stale %s %s", path.c_str(), deleted ? "deleted" : "could not be deleted");
    }
    for (CDirIterator it(folder, CString("trk"), true, 0); it.valid(); it.next()) {
        CPath path = folder;
        path.append(it.getFileName());
        CRefPtr<CTrack> track(new CTrack());
        track->m_Path = path;
        CString why;
        // Info is read first, then boxes; if either fails, the file is skipped with its reason and
        // left on disk.
        if (!readTrackInfo(track->m_Info, path, &why) || !readTrackBoxes(track->m_Boxes, path, &why)) {
            platform::log_printf("CTrackRecorder: skipped %s: %s", path.c_str(), why.c_str());
            continue;
        }
        // Numbers run 1, 2, ... in load order; a track numbered 0 gets one at its first save.
        track->m_Number = ++m_Counter;
        // Appended at the tail, so the folder's listing order is kept; the list lock is held only
        // for the linking.
        std::lock_guard<std::mutex> list(track_list_lock());
        track->m_Prev = m_Tail;
        if (m_Tail)
            m_Tail->m_Next = track;
        else
            m_Head = track;
        m_Tail = track;
    }
}

CRefPtr<CTrack> CTrackRecorder::startRecording(const CString& name, const TrackColour& colour) {
    CRefPtr<CTrack> track;
    bool listen = false;
    {
        Guard guard(m_Lock);
        CDateTime start;
        start.setLocalNow();
        // uniquePath runs under m_Lock, so two starts cannot pick the same free name.
        const CPath path = uniquePath(start);
        if (path.empty()) {
            platform::log_printf("CTrackRecorder: %s is not recorded: the tracks folder cannot be used", name.c_str());
            return track;
        }
        track = CTrack::create(name, colour, start, path);
        linkAtHead(track);
        std::lock_guard<std::mutex> current(m_CurrentLock);
        m_Current = track;
        // Each recording measures from its own first fix.
        m_HasLastFix = false;
        m_RecordingName = name;
        m_Continuations = 1;
        // Subscribes only when not already listening, so a start without a stop keeps a single
        // subscription.
        listen = !m_Listening;
        m_Listening = true;
    }
    // Subscribed outside both locks, so a fix that arrives at once can take m_CurrentLock.
    if (listen) locations().addListener(this);
    return track;
}

void CTrackRecorder::stopRecording() {
    Guard guard(m_Lock);
    bool listening;
    CRefPtr<CTrack> track;
    {
        std::lock_guard<std::mutex> current(m_CurrentLock);
        listening = m_Listening;
        m_Listening = false;
        // m_Current is moved out and left null, so onLocation ignores any fix from here on.
        track = std::move(m_Current);
    }
    // Once this returns no fix arrives any more (a fix being handled has
    // ended): the tail of the recording is all in memory.
    if (listening) locations().removeListener(this);
    if (!track) return;
    {
        std::lock_guard<std::mutex> data(track->m_DataLock);
        track->m_Recording = false;
        track->m_Changed = true;
        // Raising the generation keeps a save already under way from clearing m_Changed.
        ++track->m_Generation;
    }
    // A deleted track has left the list and has no file to write.
    bool listed = false;
    for (CRefPtr<CTrack> t = first(); t && !listed; t = t->next()) listed = t == track;
    if (listed) saveTrack(track);
}

void CTrackRecorder::deleteTrack(const CRefPtr<CTrack>& track) {
    if (!track) return;
    Guard guard(m_Lock);
    bool listed = false;
    for (CRefPtr<CTrack> t = first(); t && !listed; t = t->next()) listed = t == track;
    if (listed) unlink(track.get());
    // Out of the list first, so that stopping does not write it again.
    if (current() == track) stopRecording();
    if (!listed) return;
    const CPath path = track->path();
    // Only a numbered track, one loaded or saved at least once, has a file to remove.
    if (track->number() != 0 && !path.empty() && file_exists(path) && !delete_file(path))
        platform::log_printf("CTrackRecorder: %s could not be deleted", path.c_str());
}

void CTrackRecorder::renameTrack(const CRefPtr<CTrack>& track, const CString& name) {
    if (!track) return;
    Guard guard(m_Lock);
    std::lock_guard<std::mutex> data(track->m_DataLock);
    // Under both locks: m_Lock orders the rename with saves, and m_DataLock with saveTrack's copy.
    track->m_Info.name = name;
    track->m_Changed = true;
    ++track->m_Generation;
}

bool CTrackRecorder::saveAll() {
    Guard guard(m_Lock);
    std::vector<CRefPtr<CTrack>> tracks;
    // The list is copied first, so no list lock is held while files are written.
    for (CRefPtr<CTrack> t = first(); t; t = t->next()) tracks.push_back(t);
    bool all = true;
    for (const CRefPtr<CTrack>& t : tracks)
        if (t->changed()) all = saveTrack(t) && all;
    return all;
}

// Copies the track under its lock and writes the copy without it.
bool CTrackRecorder::saveTrack(const CRefPtr<CTrack>& track) {
    CTrackInfo info;
    std::vector<CTrackBox> boxes;
    std::vector<CTrackSegment> segments;
    bool inMemory;
    uint64_t generation;
    CPath path;
    {
        std::lock_guard<std::mutex> data(track->m_DataLock);
        // A track that has never been numbered takes the next counter value at its first save.
        if (track->m_Number == 0) track->m_Number = ++m_Counter;
        info = track->m_Info;
        boxes = track->m_Boxes;
        inMemory = track->m_PointsInMemory;
        if (inMemory) segments = track->m_Segments;
        generation = track->m_Generation;
        path = track->m_Path;
    }
    // Opened only when the points are on disk; the old file supplies the blocks while the writer
    // produces the new one.
    const FileBlocks old(inMemory ? CPath() : path);
    const TrackBlockSource block = [&](size_t index, uint8_t* out) {
        if (!inMemory) return old.read(index, out);
        // Past the last copied segment, the source reports no more blocks.
        if (index >= segments.size()) return false;
        packTrackSegment(segments[index], out);
        return true;
    };
    CString error;
    if (path.empty()) {
        platform::log_printf("CTrackRecorder: %s is not written: the tracks folder cannot be used", info.name.c_str());
        return false;
    }
    if (!m_Writer(path, info, boxes, block, &error)) {
        platform::log_printf("CTrackRecorder: could not write %s: %s", path.c_str(), error.c_str());
        return false;
    }
    std::lock_guard<std::mutex> data(track->m_DataLock);
    // Only segments whose point count has not changed since the copy are marked written; one that
    // grew during the write stays unwritten.
    for (size_t i = 0; i < segments.size() && i < track->m_Segments.size(); ++i)
        if (track->m_Segments[i].points.size() == segments[i].points.size()) track->m_Segments[i].written = true;
    // A rename or a new point during the write raises the generation, so the track stays changed
    // for the next save.
    if (track->m_Generation == generation) track->m_Changed = false;
    return true;
}

void CTrackRecorder::setAutosaveInterval(int seconds) {
    m_Autosave.setInterval(float(seconds), [this] { trySave(); });
}

// Never waits for the recorder: a thread holding it may be stopping the
// autosave.
void CTrackRecorder::trySave() {
    navcore::Unique_lock lock(m_Lock, std::try_to_lock);
    if (!lock) return;
    saveAll();
}

// The recording goes on in a new track of the same colour.
CRefPtr<CTrack> CTrackRecorder::rollOver(const CRefPtr<CTrack>& full) {
    CDateTime start;
    start.setLocalNow();
    // A recording named X rolls over to "X (2)", then "X (3)"; each new recording restarts the
    // count at 1.
    const CString name = m_RecordingName + CString().format(" (%d)", ++m_Continuations);
    // An empty path here means the track is never written: saveTrack logs the failure and returns
    // false.
    CRefPtr<CTrack> next = CTrack::create(name, full->info().colour, start, uniquePath(start));
    {
        std::lock_guard<std::mutex> data(full->m_DataLock);
        full->m_Recording = false;
        full->m_Changed = true;
        ++full->m_Generation;
    }
    linkAtHead(next);
    platform::log_printf("CTrackRecorder: %s is full; recording goes on in %s", full->path().c_str(),
                         next->path().c_str());
    return next;
}

void CTrackRecorder::onLocation(const CLocationFix& fix) {
    std::lock_guard<std::mutex> guard(m_CurrentLock);
    if (!m_Current) return;
    // Rejects inaccurate fixes and a NaN accuracy alike.
    if (!(fix.horizontalAccuracy < kMaxAccuracy)) return;

    const navcore::Map_point at = navcore::geo_to_map_point(fix.longitude, fix.latitude);
    CTrackPoint point;
    point.x = at.x;
    point.y = at.y;
    point.speed = speedByte(fix.speed);
    point.heading = headingField(fix.heading);
    point.time = fix.fixTime.toUnixTime();

    const int64_t now = m_Clock();
    // Elapsed time comes from the recorder's clock, not from the fix time.
    const int64_t elapsed = m_HasLastFix ? now - m_LastTick : 0;
    const double distance =
        m_HasLastFix ? navcore::great_circle_distance(m_LastLon, m_LastLat, fix.longitude, fix.latitude) : 0.0;
    // A fix is dropped only when it comes within 1 s of the last accepted one and has moved 50 m
    // or less. So 0.5 s and 20 m is dropped, 0.5 s and 60 m is kept, 2 s and 5 m is kept, and a
    // clock that did not advance keeps it.
    if (m_HasLastFix && elapsed > 0 && elapsed <= kMinIntervalMs && !(distance > kMinDistanceM)) return;

    CTrack::AddResult added = m_Current->addPoint(point);
    if (added == CTrack::AddResult::full) {
        // The point goes into the continuation, and measuring restarts there.
        m_Current = rollOver(m_Current);
        m_HasLastFix = false;
        added = m_Current->addPoint(point);
    }
    if (added != CTrack::AddResult::added) return;
    // Progress adds the time, in whole seconds, and the distance since the previous accepted fix.
    if (m_HasLastFix) m_Current->addProgress(elapsed / 1000, distance);
    m_HasLastFix = true;
    m_LastTick = now;
    m_LastLat = fix.latitude;
    m_LastLon = fix.longitude;
}

}  // namespace zozodi
