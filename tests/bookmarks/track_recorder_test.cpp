// The track recorder: which fixes it keeps, how segments and tracks fill,
// what its files hold after a stop, a reload, a failure, a rename and a
// delete, and that a fix never waits for a save.
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include "support/fifo.h"
#include "support/log_capture.h"
#include "zozodi/base/FileSystem.h"
#include "support/wait_for.h"
#include "track_fixture.h"

namespace tracktest {
namespace {

const TrackColour kRed{1, 0, 0, 1};

// Joins all segments' points in order, so tests can compare a track with a file regardless of
// where the segments split.
std::vector<CTrackPoint> pointsOf(const std::vector<CTrackSegment>& segments) {
    std::vector<CTrackPoint> out;
    for (const CTrackSegment& s : segments) out.insert(out.end(), s.points.begin(), s.points.end());
    return out;
}

// A read failure fails the calling test through the EXPECT, but the function still returns
// whatever points were read.
std::vector<CTrackPoint> filePoints(const CPath& path) {
    std::vector<CTrackSegment> segments;
    EXPECT_TRUE(readTrackSegments(segments, path));
    return pointsOf(segments);
}

// Each case starts a fresh recording, accepts a base fix and then checks whether one more fix is
// kept. The cases show the rules: a fix is kept after more than 1000 ms or more than 50 m. A
// horizontal accuracy of 15 m or worse drops it, while a negative value means none was given. A
// speed below 1 km/h or a heading of exactly 0 also drops it.
TEST_F(TrackTest, TheFixFilterKeepsWhatTheRulesKeep) {
    struct Case {
        const char* what;
        int64_t elapsedMs;
        double metres;
        double accuracy;
        double kmh;
        double headingDeg;
        bool kept;
        uint8_t speed = 0;
        uint16_t heading = 0;
    };
    // Speed is stored in km/h and saturates at 255, so 300 and 255.5 both give 255. Heading is
    // stored in hundredths of a degree and wrapped into 0..360: 90 gives 9000, and -0.1 rad (-5.73
    // degrees, that is 354.27) gives 35427. 360.5 wraps to 0.5 and gives 50.
    const Case cases[] = {
        {"800 ms, 30 m", 800, 30, 5, 36, 90, false},
        {"800 ms, 60 m", 800, 60, 5, 36, 90, true, 36, 9000},
        {"1000 ms, 50 m", 1000, 50 - 1e-6, 5, 36, 90, false},
        {"1000 ms, just over 50 m", 1000, 50.001, 5, 36, 90, true},
        {"1001 ms, standing", 1001, 0, 5, 36, 90, true},
        {"accuracy 15.0", 2000, 100, 15.0, 36, 90, false},
        {"accuracy 14.9", 2000, 100, 14.9, 36, 90, true},
        {"no accuracy", 2000, 100, -1, 36, 90, true},
        {"below 1 km/h", 2000, 100, 5, 0.9, 90, false},
        {"heading 0", 2000, 100, 5, 36, 0, false},
        {"300 km/h", 2000, 100, 5, 300, 90, true, 255, 9000},
        {"255.5 km/h", 2000, 100, 5, 255.5, 90, true, 255, 9000},
        {"heading -0.1 rad", 2000, 100, 5, 36, -0.1 / kRad, true, 36, 35427},
        {"heading 360.5 degrees", 2000, 100, 5, 36, 360.5, true, 36, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTrackRecorder recorder(manager.get(), &testClock);
        CRefPtr<CTrack> track = recorder.startRecording(CString("t"), kRed);
        const CLocationFix base = fixAt(47.14, 9.52);
        deliver(base);
        CLocationFix next = northOf(base, c.metres);
        next.horizontalAccuracy = c.accuracy;
        next.speed = c.kmh / 3.6;
        next.heading = c.headingDeg * kRad;
        deliver(next, c.elapsedMs);
        ASSERT_EQ(track->pointCount(), c.kept ? 2u : 1u);
        // Only cases that name a stored speed check the stored values.
        if (c.kept && c.speed) {
            const CTrackPoint p = pointsOf(track->segments()).back();
            EXPECT_EQ(p.speed, c.speed);
            EXPECT_EQ(p.heading, c.heading);
        }
        recorder.stopRecording();
    }
}

// Duration adds each step's elapsed time in whole seconds, truncated step by step. 1999 ms adds 1
// and 3500 ms adds 3, so the total is 4 and not the 5 from 5499 ms. The length adds the distance
// between kept fixes: 100 + 200 = 300 m.
TEST_F(TrackTest, AFixAddsTheTimeAndDistanceSinceTheLastAcceptedOneOfItsOwnRecording) {
    CTrackRecorder recorder(manager.get(), &testClock);
    CRefPtr<CTrack> first = recorder.startRecording(CString("one"), kRed);
    const CLocationFix a = fixAt(47.14, 9.52);
    deliver(a);
    EXPECT_EQ(first->info().durationSeconds, 0);
    EXPECT_EQ(first->info().length, 0);
    deliver(northOf(a, 100), 1999);  // one whole second
    deliver(northOf(a, 300), 3500);
    EXPECT_EQ(first->info().durationSeconds, 4);
    EXPECT_NEAR(first->info().length, 300, 0.01);
    recorder.stopRecording();

    // A second recording in the same run starts from nothing.
    setLocalTime(2026, 12, 13, 2, 40, 0);
    CRefPtr<CTrack> second = recorder.startRecording(CString("two"), kRed);
    // The first fix of the new recording adds neither the 60 s nor the 5 km since the last fix of
    // the previous one.
    deliver(northOf(a, 5000), 60000);
    EXPECT_EQ(second->info().durationSeconds, 0);
    EXPECT_EQ(second->info().length, 0);
    deliver(northOf(a, 5100), 2000);
    EXPECT_EQ(second->info().durationSeconds, 2);
    EXPECT_NEAR(second->info().length, 100, 0.01);
    // Fixes after the stop reach no track.
    recorder.stopRecording();
    deliver(northOf(a, 6000), 2000);
    EXPECT_EQ(second->pointCount(), 2u);
    EXPECT_EQ(first->pointCount(), 3u);
}

// Each loop turn delivers a kept fix 20 m on and 1500 ms later, then one 5 m away after 200 ms,
// which is dropped. That keeps exactly 300 points. They split into a full 215-point segment and an
// 85-point one, so there are two boxes. 299 steps of under two seconds give a duration of 299.
TEST_F(TrackTest, ARecordingStoppedAndReloadedReadsBackTheFixesItKept) {
    std::vector<CTrackPoint> kept;
    {
        CTrackRecorder recorder(manager.get(), &testClock);
        setLocalTime(2026, 12, 13, 2, 27, 34);
        CRefPtr<CTrack> track = recorder.startRecording(CString("Drive"), {0.2f, 0.4f, 0.6f, 1});
        // The file name is the local start time as year_month_day_hhmmss.
        EXPECT_EQ(track->path().getFileName(), "2026_12_13_022734.trk");
        const CLocationFix a = fixAt(47.14, 9.52);
        for (int i = 0; i < 300; ++i) {
            CLocationFix f = northOf(a, 20.0 * i);
            f.fixTime = CDateTime::fromUnixTime(1797215254 + i);
            deliver(f, 1500);
            // Dropped: too near, too soon.
            deliver(northOf(f, 5), 200);
        }
        kept = pointsOf(track->segments());
        ASSERT_EQ(kept.size(), 300u);
        EXPECT_EQ(kept[7].time, 1797215254 + 7);
        EXPECT_EQ(track->boxes().size(), 2u) << "the 216th point opened a second segment";
        EXPECT_EQ(track->segments()[0].points.size(), 215u);
        recorder.stopRecording();
        // The stop wrote everything: no save after it.
        EXPECT_FALSE(track->changed());
        EXPECT_FALSE(track->recording());
    }
    // A new recorder over the same folder reads back what the stopped one left on disk.
    CTrackRecorder reloaded(manager.get(), &testClock);
    reloaded.loadTracks();
    CRefPtr<CTrack> track = reloaded.first();
    ASSERT_TRUE(track);
    EXPECT_FALSE(track->next());
    const CTrackInfo info = track->info();
    EXPECT_EQ(info.name, "Drive");
    EXPECT_EQ(info.durationSeconds, 299);
    EXPECT_NEAR(info.length, 20.0 * 299, 0.01);
    EXPECT_EQ(track->boxes().size(), 2u);
    EXPECT_EQ(track->number(), 1);
    EXPECT_EQ(filePoints(track->path()), kept);
    for (const CTrackPoint& p : kept) EXPECT_TRUE(map_rect_contains(info.box, p.x, p.y));
}

// With no fix there is no box and no point block, so the file is only its 112 header bytes.
TEST_F(TrackTest, ARecordingStoppedBeforeAnyFixLeavesAHeaderAlone) {
    CTrackRecorder recorder(manager.get(), &testClock);
    setLocalTime(2026, 12, 13, 2, 27, 34);
    CRefPtr<CTrack> track = recorder.startRecording(CString("empty"), kRed);
    recorder.stopRecording();
    EXPECT_EQ(fs::file_size(tracks() / "2026_12_13_022734.trk"), 112u);
    CTrackRecorder reloaded(manager.get(), &testClock);
    reloaded.loadTracks();
    ASSERT_TRUE(reloaded.first());
    EXPECT_TRUE(reloaded.first()->boxes().empty());
    EXPECT_EQ(reloaded.first()->info().length, 0);
}

// A start in the same second as an earlier file gets the suffix _2 rather than overwriting that
// file. first() returns the newest track.
TEST_F(TrackTest, TwoRecordingsInOneSecondGetTwoFiles) {
    CTrackRecorder recorder(manager.get(), &testClock);
    setLocalTime(2026, 12, 13, 2, 27, 34);
    CRefPtr<CTrack> a = recorder.startRecording(CString("a"), kRed);
    deliver(fixAt(47.14, 9.52));
    recorder.stopRecording();
    setLocalTime(2026, 12, 13, 2, 27, 34);
    CRefPtr<CTrack> b = recorder.startRecording(CString("b"), kRed);
    deliver(fixAt(47.15, 9.52));
    recorder.stopRecording();
    EXPECT_EQ(trackFiles(), (std::vector<std::string>{"2026_12_13_022734.trk", "2026_12_13_022734_2.trk"}));
    EXPECT_EQ(recorder.first(), b);
    CTrackRecorder reloaded(manager.get(), &testClock);
    reloaded.loadTracks();
    std::vector<std::string> names;
    for (CRefPtr<CTrack> t = reloaded.first(); t; t = t->next()) {
        names.push_back(t->name().str());
        EXPECT_EQ(filePoints(t->path()).size(), 1u);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

// 215 moving points fill the first segment and 215 fixes at one place fill the second, whose box
// is a single point. Ten more points open a third segment. The reload must still give three boxes,
// because a single-point box does not end the list the way an all-zero box does.
TEST_F(TrackTest, ASegmentOfOnePlaceInTheMiddleKeepsTheLaterBoxes) {
    CTrackRecorder recorder(manager.get(), &testClock);
    CRefPtr<CTrack> track = recorder.startRecording(CString("stop"), kRed);
    const CLocationFix a = fixAt(47.14, 9.52);
    for (int i = 0; i < 215; ++i) deliver(northOf(a, 100.0 * i));
    for (int i = 0; i < 215; ++i) deliver(northOf(a, 100.0 * 215));  // standing at one place
    for (int i = 0; i < 10; ++i) deliver(northOf(a, 100.0 * (216 + i)));
    const std::vector<CTrackBox> boxes = track->boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].minX, boxes[1].maxX);
    EXPECT_EQ(boxes[1].minY, boxes[1].maxY);
    recorder.stopRecording();
    CTrackRecorder reloaded(manager.get(), &testClock);
    reloaded.loadTracks();
    ASSERT_TRUE(reloaded.first());
    EXPECT_EQ(reloaded.first()->boxes(), boxes);
}

// room is the number of points one file can hold. The 1100 ms gap alone keeps every fix, and i %
// 5000 only bounds the distance. Once the file is full, the track stops recording, and the last 3
// fixes go into a new current track. That track is named with " (2)" and has the same colour.
TEST_F(TrackTest, ARecordingBeyondTheFilesRoomGoesOnInANewTrack) {
    CTrackRecorder recorder(manager.get(), &testClock);
    CRefPtr<CTrack> track = recorder.startRecording(CString("Long"), {0, 0, 1, 1});
    const CLocationFix a = fixAt(47.0, 9.0);
    const size_t room = kTrackFileMaxBoxes * kTrackFileMaxSegmentPoints;
    for (size_t i = 0; i < room + 3; ++i) deliver(northOf(a, 60.0 * double(i % 5000)), 1100);
    EXPECT_EQ(track->pointCount(), room);
    EXPECT_FALSE(track->recording());
    CRefPtr<CTrack> next = recorder.current();
    ASSERT_TRUE(next);
    EXPECT_EQ(recorder.first(), next);
    EXPECT_EQ(next->name(), "Long (2)");
    EXPECT_EQ(next->info().colour, (TrackColour{0, 0, 1, 1}));
    EXPECT_EQ(next->pointCount(), 3u);
    EXPECT_TRUE(recorder.saveAll());
    recorder.stopRecording();
    // A full file is the header block plus one point block per box.
    EXPECT_EQ(fs::file_size(fs::path(native_path(track->path()))), (kTrackFileMaxBoxes + 1) * kTrackFileBlockBytes);
    std::vector<CTrackBox> boxes;
    ASSERT_TRUE(readTrackBoxes(boxes, track->path()));
    EXPECT_EQ(boxes.size(), kTrackFileMaxBoxes);
    EXPECT_EQ(filePoints(track->path()).size(), room);
    EXPECT_EQ(filePoints(next->path()).size(), 3u);
}

// A folder at the temporary file's path makes the write fail before the old file is touched. The
// track stays changed, so the next save after the folder is removed writes both points.
TEST_F(TrackTest, AFailedSaveKeepsTheTrackChangedAndTheOldFile) {
    CTrackRecorder recorder(manager.get(), &testClock);
    CRefPtr<CTrack> track = recorder.startRecording(CString("t"), kRed);
    const CLocationFix a = fixAt(47.14, 9.52);
    deliver(a);
    ASSERT_TRUE(recorder.saveAll());
    const fs::path file = fs::path(native_path(track->path()));
    const std::string before = navtest::read_text(file);
    // The temporary file cannot be made (a folder stands in its place;
    // unlike a read-only folder this holds for root too).
    fs::create_directory(file.string() + ".tmp");
    deliver(northOf(a, 100));
    navtest::LogCapture log;
    EXPECT_FALSE(recorder.saveAll());
    EXPECT_TRUE(track->changed());
    EXPECT_EQ(navtest::read_text(file), before);
    EXPECT_TRUE(log.contains("CTrackRecorder: could not write "));
    EXPECT_TRUE(log.contains(track->path().str()));

    fs::remove(file.string() + ".tmp");
    EXPECT_TRUE(recorder.saveAll());
    EXPECT_FALSE(track->changed());
    EXPECT_EQ(filePoints(track->path()).size(), 2u);
}

// Loading removes stale temporary files, whatever the case of their extension. It skips a damaged
// .trk with a log line but keeps it on disk, and lists only the real track.
TEST_F(TrackTest, DeletingRenamingAndLoading) {
    CTrackRecorder recorder(manager.get(), &testClock);
    // A finished track on disk.
    setLocalTime(2026, 12, 13, 2, 27, 34);
    CRefPtr<CTrack> old = recorder.startRecording(CString("old"), kRed);
    const CLocationFix a = fixAt(47.14, 9.52);
    for (int i = 0; i < 5; ++i) deliver(northOf(a, 100.0 * i));
    recorder.stopRecording();
    // Everything from byte 4096 on is the point blocks, kept for the byte-for-byte check after the
    // rename.
    const std::string points = navtest::read_text(fs::path(native_path(old->path()))).substr(4096);

    // Stale temporary files and a damaged track beside it.
    std::ofstream(tracks() / "2020_01_01_000000.trk.tmp") << "half";
    std::ofstream(tracks() / "2020_01_01_000001.TRK.TMP") << "half";
    std::ofstream(tracks() / "damaged.trk") << "no track";
    navtest::LogCapture log;
    CTrackRecorder loaded(manager.get(), &testClock);
    loaded.loadTracks();
    EXPECT_TRUE(log.contains("CTrackRecorder: skipped "));
    EXPECT_TRUE(log.contains("damaged.trk"));
    EXPECT_EQ(trackFiles(), (std::vector<std::string>{"2026_12_13_022734.trk", "damaged.trk"}));
    CRefPtr<CTrack> track = loaded.first();
    ASSERT_TRUE(track);
    EXPECT_FALSE(track->next());

    // A rename rewrites the header and keeps the points byte for byte.
    loaded.renameTrack(track, CString("renamed"));
    EXPECT_TRUE(track->changed());
    EXPECT_TRUE(loaded.saveAll());
    CTrackInfo info;
    ASSERT_TRUE(readTrackInfo(info, track->path()));
    EXPECT_EQ(info.name, "renamed");
    EXPECT_EQ(navtest::read_text(fs::path(native_path(track->path()))).substr(4096), points);

    // Deleting removes the file; the damaged one stays.
    loaded.deleteTrack(track);
    EXPECT_FALSE(loaded.first());
    EXPECT_FALSE(track->next());
    EXPECT_EQ(trackFiles(), (std::vector<std::string>{"damaged.trk"}));

    // Deleting the recording track stops the recording.
    setLocalTime(2026, 12, 13, 2, 27, 34);
    CRefPtr<CTrack> live = loaded.startRecording(CString("live"), kRed);
    deliver(a);
    ASSERT_TRUE(loaded.saveAll());
    // Deleting the recording track also stops the recording, so the later fix reaches no track.
    loaded.deleteTrack(live);
    EXPECT_FALSE(loaded.current());
    deliver(northOf(a, 500));
    EXPECT_EQ(live->pointCount(), 1u) << "no longer listening";
    EXPECT_EQ(trackFiles(), (std::vector<std::string>{"damaged.trk"}));
    // Deleting a track never saved deletes no file.
    setLocalTime(2026, 12, 13, 2, 27, 34);
    // This track was never saved, so the file of the same name written by someone else must
    // survive its deletion.
    CRefPtr<CTrack> unsaved = loaded.startRecording(CString("unsaved"), kRed);
    std::ofstream(tracks() / "2026_12_13_022734.trk") << "someone else's";
    loaded.deleteTrack(unsaved);
    EXPECT_TRUE(fs::exists(tracks() / "2026_12_13_022734.trk"));
}

// A writer that holds every write until the test lets it go.
struct HeldWriter {
    // Guards released, so the wait cannot miss a release that happens just before it starts
    // waiting.
    std::mutex lock;
    std::condition_variable wake;
    bool released = false;
    // Counts writes that have entered the writer, so the test knows a save is held before it
    // delivers fixes.
    std::atomic<int> waiting{0};
    // Each write waits until release() and then does the real atomic write, imitating a disk that
    // stalls.
    CTrackRecorder::Writer writer() {
        return [this](const CPath& path, const CTrackInfo& info, const std::vector<CTrackBox>& boxes,
                      const TrackBlockSource& block, CString* error) {
            ++waiting;
            std::unique_lock<std::mutex> hold(lock);
            wake.wait(hold, [this] { return released; });
            return writeTrackFileAtomically(path, info, boxes, block, error);
        };
    }
    void release() {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        wake.notify_all();
    }
};

// The save is held inside the writer while 20 fixes arrive on another thread. All 21 points are in
// the track at once, so delivery does not wait for the save. The held save writes only what it had
// taken, so the track stays changed until the next save writes all 21.
TEST_F(TrackTest, AFixDuringASaveOnASlowDiskIsNotDelayed) {
    HeldWriter held;
    CTrackRecorder recorder(manager.get(), &testClock, held.writer());
    CRefPtr<CTrack> track = recorder.startRecording(CString("t"), kRed);
    const CLocationFix a = fixAt(47.14, 9.52);
    deliver(a);
    // A save on a thread of its own, as the autosave's.
    std::thread saver([&] { recorder.saveAll(); });
    ASSERT_TRUE(navtest::wait_for([&] { return held.waiting.load() == 1; }));
    // The save is held: fixes still go in, on their thread.
    std::atomic<int> delivered{0};
    std::thread location([&] {
        for (int i = 1; i <= 20; ++i) {
            deliver(northOf(a, 100.0 * i));
            ++delivered;
        }
    });
    EXPECT_TRUE(navtest::wait_for([&] { return delivered.load() == 20; }));
    EXPECT_EQ(track->pointCount(), 21u);
    held.release();
    location.join();
    saver.join();
    // The points that came during the save stay pending for the next one.
    EXPECT_TRUE(track->changed());
    EXPECT_TRUE(recorder.saveAll());
    EXPECT_EQ(filePoints(track->path()).size(), 21u);
}

// Setting the same interval twice must still leave the one autosave that autosave() returns. A 50
// ms period keeps the wait short. After the recorder's scope ends its autosave thread must be
// gone.
TEST_F(TrackTest, TheAutosaveWritesTheRecordingAndStopsWithTheRecorder) {
    CRefPtr<CAutosaveRunnable> running;
    {
        CTrackRecorder recorder(manager.get(), &testClock);
        CRefPtr<CTrack> track = recorder.startRecording(CString("t"), kRed);
        recorder.setAutosaveInterval(1);
        recorder.setAutosaveInterval(1);
        running = recorder.autosave();
        ASSERT_TRUE(running);
        running->setPeriod(50);
        deliver(fixAt(47.14, 9.52));
        EXPECT_TRUE(navtest::wait_for([&] { return !track->changed(); }));
        EXPECT_EQ(filePoints(track->path()).size(), 1u);
    }
    EXPECT_EQ(running->thread(), nullptr) << "joined by the recorder's destructor";
}

// "*.trk" names that are no track file: the loading passes each at once
// (a FIFO never makes the start wait) with its reason, lists the real
// track beside them and leaves them all as they are.
TEST_F(TrackTest, TrackFilesThatAreNoFilesAreSkippedAtOnceAndKept) {
    {
        CTrackRecorder recorder(manager.get(), &testClock);
        recorder.startRecording(CString("real"), kRed);
        recorder.stopRecording();
    }
    // A FIFO, a folder, a link to itself and a link to a device, all named like tracks.
    ASSERT_TRUE(navtest::make_fifo(tracks() / "fifo.trk"));
    fs::create_directory(tracks() / "folder.trk");
    fs::create_symlink("loop.trk", tracks() / "loop.trk");
    fs::create_symlink("/dev/zero", tracks() / "zero.trk");
    const std::vector<std::string> before = trackFiles();
    navtest::LogCapture log;
    CTrackRecorder loaded(manager.get(), &testClock);
    // Opening the FIFO for reading would block, so the load must finish without any writer on it.
    // The link to /dev/zero must be rejected by its type, not read.
    EXPECT_TRUE(navtest::returns_without_waiting_on(tracks() / "fifo.trk", [&] { loaded.loadTracks(); }));
    // (The listing itself passes over the folder and the loop.)
    for (const char* skipped : {"fifo.trk: not a regular file", "zero.trk: not a regular file"})
        EXPECT_TRUE(log.contains(skipped)) << skipped;
    ASSERT_TRUE(loaded.first());
    EXPECT_EQ(loaded.first()->name(), "real");
    EXPECT_FALSE(loaded.first()->next());
    // Nothing skipped is removed or changed.
    EXPECT_EQ(trackFiles(), before);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(tracks() / "fifo.trk")));
}

// The name "tracks" taken by something that is no folder: it may be the
// user's, so it stays as it is; the recorder says so and neither lists
// nor records tracks (and writes nothing elsewhere instead).
TEST_F(TrackTest, ANameTracksThatIsNoFolderIsKeptAndNoTrackIsRecorded) {
    // Each case puts a regular file, a FIFO or a dangling link where the tracks folder belongs.
    struct Case {
        const char* what;
        std::function<void()> make;
        fs::file_type type;
    };
    const Case cases[] = {
        {"a file", [&] { std::ofstream(tracks()) << "the user's notes"; }, fs::file_type::regular},
        {"a FIFO", [&] { ASSERT_TRUE(navtest::make_fifo(tracks())); }, fs::file_type::fifo},
        {"a link to nothing", [&] { fs::create_symlink("gone", tracks()); }, fs::file_type::symlink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tracks());
        c.make();
        // A listing of the parent folder before the recorder runs. Comparing it afterwards shows
        // the recorder created nothing anywhere instead.
        const std::vector<std::string> folderBefore = [&] {
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        }();
        navtest::LogCapture log;
        CTrackRecorder recorder(manager.get(), &testClock);
        recorder.loadTracks();
        EXPECT_FALSE(recorder.first());
        EXPECT_FALSE(recorder.startRecording(CString("drive"), kRed));
        deliver(fixAt(47.14, 9.52));
        recorder.stopRecording();
        EXPECT_FALSE(recorder.first());
        EXPECT_TRUE(log.contains("is left as it is")) << c.what;
        EXPECT_EQ(fs::symlink_status(tracks()).type(), c.type);
        if (c.type == fs::file_type::regular) {
            EXPECT_EQ(navtest::read_text(tracks()), "the user's notes");
        }
        std::vector<std::string> folderAfter;
        for (const auto& e : fs::directory_iterator(dir.path())) folderAfter.push_back(e.path().filename().string());
        std::sort(folderAfter.begin(), folderAfter.end());
        EXPECT_EQ(folderAfter, folderBefore);
    }
}

// The tracks are the user's location history: the folder and every track
// file written are readable by their owner only, also a track loaded from
// a file that others could read, once it is written again.
TEST_F(TrackTest, TheFolderAndTheTrackFilesArePrivate) {
    // umask 0 keeps the process mask from hiding any permission bits the recorder sets. The stat
    // lambda returns 01000 on failure, a value that matches neither 0700 nor 0600.
    const mode_t umaskBefore = ::umask(0);
    const auto mode = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000u;
    };
    {
        CTrackRecorder recorder(manager.get(), &testClock);
        setLocalTime(2026, 12, 13, 2, 27, 34);
        recorder.startRecording(CString("drive"), kRed);
        deliver(fixAt(47.14, 9.52));
        recorder.stopRecording();
    }
    EXPECT_EQ(mode(tracks()), 0700u);
    EXPECT_EQ(mode(tracks() / "2026_12_13_022734.trk"), 0600u);
    // The file is opened up to 0644 to check that writing it again restores 0600.
    fs::permissions(tracks() / "2026_12_13_022734.trk", fs::perms(0644));
    CTrackRecorder loaded(manager.get(), &testClock);
    loaded.loadTracks();
    ASSERT_TRUE(loaded.first());
    loaded.renameTrack(loaded.first(), CString("renamed"));
    EXPECT_TRUE(loaded.saveAll());
    EXPECT_EQ(mode(tracks() / "2026_12_13_022734.trk"), 0600u);
    ::umask(umaskBefore);
}

}  // namespace
}  // namespace tracktest
