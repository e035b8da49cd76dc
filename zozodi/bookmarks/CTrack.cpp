/*
 * Holds one track's data behind its own mutex. Each data getter returns a copy taken under that
 * mutex, and addPoint and addProgress change the data under it and bump the generation count. The
 * list neighbours are read under the shared track list lock instead. addPoint opens a segment
 * together with a box, so segments and boxes keep one box per segment.
 */
#include "zozodi/bookmarks/CTrack.h"

#include <algorithm>

#include "zozodi/bookmarks/TrackListLock.h"

namespace zozodi {

CRefPtr<CTrack> CTrack::create(const CString& name, const TrackColour& colour, const CDateTime& start,
                               const CPath& path) {
    // The number stays 0, and there are no segments until the first point arrives.
    CRefPtr<CTrack> track(new CTrack());
    track->m_Info.name = name;
    track->m_Info.colour = colour;
    track->m_Info.start = start;
    track->m_Path = path;
    track->m_Changed = true;
    track->m_Recording = true;
    track->m_PointsInMemory = true;
    return track;
}

CRefPtr<CTrack> CTrack::next() const {
    // The links belong to the recorder's list, so they take its lock rather than the track's.
    std::lock_guard<std::mutex> guard(track_list_lock());
    return m_Next;
}

CRefPtr<CTrack> CTrack::prev() const {
    std::lock_guard<std::mutex> guard(track_list_lock());
    return m_Prev;
}

CTrackInfo CTrack::info() const {
    std::lock_guard<std::mutex> guard(m_DataLock);
    return m_Info;
}

CString CTrack::name() const {
    std::lock_guard<std::mutex> guard(m_DataLock);
    return m_Info.name;
}

bool CTrack::recording() const {
    std::lock_guard<std::mutex> guard(m_DataLock);
    return m_Recording;
}

bool CTrack::changed() const {
    std::lock_guard<std::mutex> guard(m_DataLock);
    return m_Changed;
}

int32_t CTrack::number() const {
    std::lock_guard<std::mutex> guard(m_DataLock);
    return m_Number;
}

CPath CTrack::path() const {
    std::lock_guard<std::mutex> guard(m_DataLock);
    return m_Path;
}

std::vector<CTrackBox> CTrack::boxes() const {
    std::lock_guard<std::mutex> guard(m_DataLock);
    return m_Boxes;
}

std::vector<CTrackSegment> CTrack::segments() const {
    std::lock_guard<std::mutex> guard(m_DataLock);
    return m_Segments;
}

size_t CTrack::pointCount() const {
    std::lock_guard<std::mutex> guard(m_DataLock);
    size_t n = 0;
    for (const CTrackSegment& s : m_Segments) n += s.points.size();
    return n;
}

CTrack::AddResult CTrack::addPoint(const CTrackPoint& point) {
    std::lock_guard<std::mutex> guard(m_DataLock);
    // Any of the five fields at zero refuses the point; a speed of 0 alone is enough.
    if (!m_Recording || point.x == 0 || point.y == 0 || point.time == 0 || point.heading == 0 || point.speed == 0)
        return AddResult::refused;
    if (m_Segments.empty() || isTrackSegmentFull(m_Segments.back())) {
        // The file's box list has room for 249 segments.
        if (m_Segments.size() >= kTrackFileMaxBoxes) return AddResult::full;
        m_Segments.emplace_back();
        m_Boxes.emplace_back();
    }
    CTrackSegment& segment = m_Segments.back();
    segment.points.push_back(point);
    // The segment has unwritten points again.
    segment.written = false;
    CTrackBox& box = m_Boxes.back();
    // The box grows only for a point outside it, and only then is the track's own box widened to
    // include it.
    if (!map_rect_contains(box, point.x, point.y)) {
        box.minX = std::min(box.minX, point.x);
        box.minY = std::min(box.minY, point.y);
        box.maxX = std::max(box.maxX, point.x);
        box.maxY = std::max(box.maxY, point.y);
        m_Info.box = map_rect_union(m_Info.box, box);
    }
    m_Changed = true;
    // Bumped on each change, as addProgress does too.
    ++m_Generation;
    return AddResult::added;
}

void CTrack::addProgress(int64_t seconds, double metres) {
    std::lock_guard<std::mutex> guard(m_DataLock);
    m_Info.durationSeconds += seconds;
    m_Info.length += metres;
    m_Changed = true;
    ++m_Generation;
}

}  // namespace zozodi
