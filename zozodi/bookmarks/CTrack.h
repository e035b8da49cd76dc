#pragma once
// One track: its header data, its segments and their boxes, and where its
// file is. Counted; held in the recorder's list (CTrackRecorder).
//
// A track has a lock of its own over its data: the location thread appends
// points under it, the screens and the save copy under it. It is held only
// for such a copy or append, never while a file is written, so a fix never
// waits for the disk.
#include <cstdint>
#include <mutex>
#include <vector>

#include "zozodi/base/CObjectBase.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/bookmarks/TrackFile.h"

namespace zozodi {

class CTrackRecorder;

class CTrack : public virtual CObjectBase {
public:
    // A new recording: changed and recording set, no points.
    static CRefPtr<CTrack> create(const CString& name, const TrackColour& colour, const CDateTime& start,
                                  const CPath& path);

    CTrack() = default;
    CTrack(const CTrack&) = delete;
    CTrack& operator=(const CTrack&) = delete;

    // The neighbours in the recorder's list; null at the ends and once deleted.
    CRefPtr<CTrack> next() const;
    CRefPtr<CTrack> prev() const;

    // Copies, each taken whole under the track's lock.
    CTrackInfo info() const;
    CString name() const;
    bool recording() const;
    bool changed() const;
    int32_t number() const;
    CPath path() const;
    std::vector<CTrackBox> boxes() const;
    // The points recorded in this run (loaded tracks hold none).
    std::vector<CTrackSegment> segments() const;
    size_t pointCount() const;

    enum class AddResult { added, refused, full };
    // Appends a point to the last segment, opening a new segment and box
    // when it is full. Refused unless the track records and x, y, time,
    // heading and speed are all non-zero; `full` when 249 segments are full.
    AddResult addPoint(const CTrackPoint& point);
    // Adds recorded time and distance.
    void addProgress(int64_t seconds, double metres);

private:
    friend class CTrackRecorder;

    mutable std::mutex m_DataLock;
    int32_t m_Number = 0;
    std::vector<CTrackSegment> m_Segments;
    std::vector<CTrackBox> m_Boxes;
    CTrackInfo m_Info;
    CPath m_Path;
    bool m_Changed = false;
    bool m_Recording = false;
    // The points are in memory (recorded in this run), not only in the file.
    bool m_PointsInMemory = false;
    // Counts changes, so that a save clears `changed` only when nothing
    // changed while it wrote.
    uint64_t m_Generation = 0;

    // Guarded by the recorder's list lock.
    CRefPtr<CTrack> m_Next;
    CRefPtr<CTrack> m_Prev;
};

}  // namespace zozodi
