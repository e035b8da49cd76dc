#pragma once
// The track recorder: the list of tracks (those of the "tracks" folder and
// those recorded since) and the recording of positions into the current
// one. It listens to the location manager only while a recording runs.
//
// Every save writes a whole track file through "<file>.tmp" (TrackFile.h),
// so a file is always an old or a new whole version. A recording that fills
// the file's 249 segments goes on in a new track "<name> (2)", "(3)", ...;
// two recordings started in the same second get files of their own
// ("_2", "_3", ... before ".trk").
//
// Threads: the screens and the start-up change the list under the
// recorder's recursive lock; the autosave only tries that lock; fixes
// arrive on the provider's thread and take only the current track's own
// lock for the append, so a fix never waits for a save. docs/track-format.md
// has the file.
#include <cstdint>
#include <functional>
#include <mutex>

#include "navcore/mutex.h"
#include "zozodi/bookmarks/AutosaveThread.h"
#include "zozodi/bookmarks/CTrack.h"
#include "zozodi/location/ILocationListener.h"

namespace zozodi {

class CLocationManager;

class CTrackRecorder : public ILocationListener {
public:
    using Clock = int64_t (*)();
    // Writes one whole track file (writeTrackFileAtomically by default);
    // tests hand in a writer that holds or fails.
    using Writer = std::function<bool(const CPath& path, const CTrackInfo& info, const std::vector<CTrackBox>& boxes,
                                      const TrackBlockSource& block, CString* error)>;

    // The program's recorder (CLocationManager::instance(), tick_count_ms).
    static CTrackRecorder& instance();

    // A null manager stands for CLocationManager::instance(); a null clock
    // for tick_count_ms.
    explicit CTrackRecorder(CLocationManager* locations = nullptr, Clock clock = nullptr, Writer writer = {});
    // Stops the autosave (waiting for it) and the recording.
    ~CTrackRecorder() override;
    CTrackRecorder(const CTrackRecorder&) = delete;
    CTrackRecorder& operator=(const CTrackRecorder&) = delete;

    // The head of the list (the newest recording); null when empty.
    CRefPtr<CTrack> first() const;
    // The track being recorded; null when none.
    CRefPtr<CTrack> current() const;

    // Lists the "tracks" folder: every readable "*.trk" joins the list at
    // the tail; stale "*.trk.tmp" files are deleted; a damaged track file is
    // logged and left on disk.
    void loadTracks();
    // A new track named `name`, started now (local time), at the head of the
    // list; the recorder listens to positions from now on. Call
    // stopRecording first. Null, and nothing recorded, while the "tracks"
    // folder cannot be used (its name taken by a file, say).
    CRefPtr<CTrack> startRecording(const CString& name, const TrackColour& colour);
    // Stops listening, then writes the track whole.
    void stopRecording();
    // Removes the track (that very object) from the list and deletes its
    // file; the recording track stops first.
    void deleteTrack(const CRefPtr<CTrack>& track);
    // Written at the next save.
    void renameTrack(const CRefPtr<CTrack>& track, const CString& name);
    // Writes every changed track; true when all were written. A track whose
    // write failed stays changed for the next save.
    bool saveAll();
    // Above 0 starts the "AutosaveTracks" thread or retimes it; 0 or less
    // stops it and waits for it to end.
    void setAutosaveInterval(int seconds);

    void onLocation(const CLocationFix& fix) override;
    void onSatellites(int, int, const int32_t*, const CSatelliteInfo*) override {}

    // For tests.
    CRefPtr<CAutosaveRunnable> autosave() const { return m_Autosave.runnable(); }
    navcore::CMutex& lock() const { return m_Lock; }

    // The fix filter's rules, as numbers.
    static constexpr double kMaxAccuracy = 15.0;
    static constexpr int64_t kMinIntervalMs = 1000;
    static constexpr double kMinDistanceM = 50.0;

private:
    CLocationManager& locations() const;
    CPath uniquePath(const CDateTime& start) const;
    void linkAtHead(const CRefPtr<CTrack>& track);
    void unlink(CTrack* track);
    bool saveTrack(const CRefPtr<CTrack>& track);
    CRefPtr<CTrack> rollOver(const CRefPtr<CTrack>& full);
    void trySave();

    CLocationManager* m_Locations;
    Clock m_Clock;
    Writer m_Writer;

    mutable navcore::CMutex m_Lock;
    // Guarded by the track list lock.
    CRefPtr<CTrack> m_Head;
    CRefPtr<CTrack> m_Tail;
    int32_t m_Counter = 0;

    // The recording and the filter's last accepted fix: touched by the fix
    // handling and by starting and stopping, under this small lock.
    mutable std::mutex m_CurrentLock;
    CRefPtr<CTrack> m_Current;
    bool m_Listening = false;
    bool m_HasLastFix = false;
    int64_t m_LastTick = 0;
    double m_LastLat = 0;  // radians
    double m_LastLon = 0;
    // The name and count behind the current recording's continuations.
    CString m_RecordingName;
    int m_Continuations = 1;

    AutosaveThread m_Autosave{"AutosaveTracks"};
};

}  // namespace zozodi
