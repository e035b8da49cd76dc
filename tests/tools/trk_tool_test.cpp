// trk-tool: recordings of the demo drive that survive a kill at any moment,
// their GPX export checked against the published schema and read back by
// gpsbabel, and the dump of damaged files.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/command_run.h"
#include "support/program_process.h"
#include "support/temp_dir.h"
#include "zozodi/bookmarks/CTrackRecorder.h"
#include "zozodi/bookmarks/TrackFile.h"
#include "zozodi/host/CMapDataset.h"

namespace {

using namespace zozodi;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Every test that validates against this schema still runs its other checks when the file is
// absent, and only marks itself skipped at its very end.
const std::string schema = std::string(NAV_OSM_DIR) + "/../gpx/gpx-1.1.xsd";

// Single quotes make the shell pass a path with spaces, such as a temporary folder's, as one word.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The command goes through the shell, so `args` may carry a redirection such as "> file.gpx",
// which the GPX tests use to capture the export.
navtest::Command_run tool(const std::string& args) {
    return navtest::run_command(std::string(TRK_TOOL_PATH) + " " + args);
}

// Only `.trk` files directly in `dir/tracks` count. A folder the recorder never created, for
// example after a kill before its first save, gives an empty list rather than an error.
std::vector<fs::path> trackFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    if (!fs::exists(dir / "tracks")) return out;
    for (const auto& e : fs::directory_iterator(dir / "tracks"))
        if (e.path().extension() == ".trk") out.push_back(e.path());
    return out;
}

// All segments are flattened into one sequence in file order. A failed read is a non-fatal
// failure, and the function goes on with whatever `segments` holds.
std::vector<CTrackPoint> pointsOf(const fs::path& file) {
    std::vector<CTrackSegment> segments;
    EXPECT_TRUE(readTrackSegments(segments, CPath(file.string().c_str())));
    std::vector<CTrackPoint> out;
    for (const CTrackSegment& s : segments) out.insert(out.end(), s.points.begin(), s.points.end());
    return out;
}

// Whether a track file in `dir` holds points yet (files are replaced whole,
// so one read while the recorder runs sees an old or a new file).
bool anyTrackHoldsPoints(const fs::path& dir) {
    // The error_code overloads keep a folder that appears or changes mid-poll from throwing; an
    // error just reads as "no points yet", and the caller polls again.
    std::error_code error;
    if (!fs::exists(dir / "tracks", error)) return false;
    for (const auto& e : fs::directory_iterator(dir / "tracks", error)) {
        if (e.path().extension() != ".trk") continue;
        std::vector<CTrackSegment> segments;
        // An unreadable file is passed over rather than failed, since this only decides when to
        // start the kill delay.
        if (!readTrackSegments(segments, CPath(e.path().string().c_str()))) continue;
        for (const CTrackSegment& s : segments)
            if (!s.points.empty()) return true;
    }
    return false;
}

// A whole recording of the demo drive in `dir`; its track file.
fs::path recordDemo(const fs::path& dir) {
    // The arguments match the killed runs below, so this whole recording is the reference their
    // files must be prefixes of.
    const navtest::Command_run run =
        tool("record " + quoted(DEMO_NMEA_PATH) + " " + quoted(dir.string()) + " --speed 20 --autosave 1");
    EXPECT_EQ(run.status, 0) << run.out;
    const std::vector<fs::path> files = trackFiles(dir);
    // Exactly one file is expected; with none, an empty path is returned, so `pointsOf` fails
    // instead of `files[0]` being indexed out of range.
    EXPECT_EQ(files.size(), 1u) << run.out;
    return files.empty() ? fs::path() : files[0];
}

TEST(TrkTool, AKillAtAnyMomentLeavesWholeTrackFilesWithAPrefixOfTheRecording) {
    navtest::TempDir dir;
    // More than 20 points leaves room for kills to land mid-recording.
    const std::vector<CTrackPoint> all = pointsOf(recordDemo(dir.path() / "whole"));
    ASSERT_GT(all.size(), 20u);
    // A fixed seed makes the kill delays repeat from run to run.
    std::mt19937 random(20261213);
    int withPoints = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path folder = dir.path() / ("killed" + std::to_string(round));
        {
            // The process lives only in this block, so it has been killed and waited for before
            // any file is read.
            navtest::ProgramProcess run(TRK_TOOL_PATH,
                                        {"record", DEMO_NMEA_PATH, folder.string(), "--speed", "20", "--autosave", "1"},
                                        dir.path() / "out.txt");
            // Every fourth round kills only after a save has written points, so
            // that a slow machine (the sanitizers', a loaded one) still has
            // kills in the middle of the recording, not only before it starts.
            if (round % 4 == 3) {
                // Waits at most 60 s; if no points appear by then, the round still kills after the
                // usual delay.
                const auto until = std::chrono::steady_clock::now() + 60s;
                while (std::chrono::steady_clock::now() < until && !anyTrackHoldsPoints(folder))
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            // `random() % 6000` gives 0 to 5999, so the delay runs from 200 to 6199 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(200 + random() % 6000));
            run.signal(SIGKILL);
            run.wait(30s);
        }
        // Each file a kill left must dump cleanly and hold a prefix of the whole recording. A
        // round that left no file adds nothing, and the final check needs only one file with
        // points across all rounds.
        for (const fs::path& file : trackFiles(folder)) {
            const navtest::Command_run dumped = tool("dump " + quoted(file.string()));
            EXPECT_EQ(dumped.status, 0) << dumped.out;
            const std::vector<CTrackPoint> points = pointsOf(file);
            // This is asserted so that `std::equal` never reads past the end of `all`.
            ASSERT_LE(points.size(), all.size());
            EXPECT_TRUE(std::equal(points.begin(), points.end(), all.begin())) << "not a prefix: " << file;
            withPoints += !points.empty();
        }
    }
    // The kills spread over the recording: some files hold points.
    EXPECT_GT(withPoints, 0);
}

// gpsbabel's reading of a GPX track, one CSV line per point (latitude,
// longitude, date, time), without its running number.
std::vector<std::string> gpsbabelPoints(const fs::path& gpx) {
    // `-t` reads tracks only, `utc=0` prints times without an offset, and `-F -` writes the CSV to
    // standard output.
    const navtest::Command_run r =
        navtest::run_command("gpsbabel -t -i gpx -f " + quoted(gpx.string()) + " -o unicsv,utc=0 -F -");
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> points;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);  // the column names
    EXPECT_EQ(line.rfind("No,Latitude,Longitude,Date,Time", 0), 0u) << line;
    while (std::getline(lines, line)) {
        // A trailing carriage return is stripped in case the output has CRLF line endings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Cuts through the first comma, so a line "7,<lat>,<lon>,..." keeps "<lat>,<lon>,...".
        if (!line.empty()) points.push_back(line.substr(line.find(',') + 1));
    }
    return points;
}

TEST(TrkTool, TheGpxOfARecordingValidatesAndReadsBackPointForPoint) {
    navtest::TempDir dir;
    const fs::path track = recordDemo(dir.path());
    const std::vector<CTrackPoint> points = pointsOf(track);
    ASSERT_GT(points.size(), 20u);
    const fs::path gpx = dir.path() / "demo.gpx";
    // Through the shell, the export's standard output lands in the GPX file; the status checked is
    // trk-tool's own.
    const navtest::Command_run exported = tool("gpx " + quoted(track.string()) + " > " + quoted(gpx.string()));
    ASSERT_EQ(exported.status, 0) << exported.out;
    if (fs::exists(schema)) {
        const navtest::Command_run valid =
            navtest::run_command("xmllint --noout --schema " + quoted(schema) + " " + quoted(gpx.string()));
        EXPECT_EQ(valid.status, 0) << valid.out;
    }

    const std::vector<std::string> read = gpsbabelPoints(gpx);
    // Every point must come back in order. Coordinates must match within 1e-6 degrees of the
    // map-to-degrees conversion, and the rebuilt date and time must equal the stored time to the
    // second.
    ASSERT_EQ(read.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        const GeoDegrees at = CMapDataset::mapToDegrees({points[i].x, points[i].y});
        double lat = 0, lon = 0;
        int y, mo, d, h, mi, s;
        // All eight fields must parse, with the date read as year/month/day.
        ASSERT_EQ(std::sscanf(read[i].c_str(), "%lf,%lf,%d/%d/%d,%d:%d:%d", &lat, &lon, &y, &mo, &d, &h, &mi, &s), 8)
            << read[i];
        EXPECT_NEAR(lat, at.lat, 1e-6);
        EXPECT_NEAR(lon, at.lon, 1e-6);
        CDateTime t;
        t.set(y, mo, d, h, mi, s);
        EXPECT_EQ(t.toUnixTime(), points[i].time);
    }
    if (!fs::exists(schema)) GTEST_SKIP() << "not validated: the GPX schema " << schema << " is absent";
}

TEST(TrkTool, ANameWithMarkupAndCyrillicSurvivesTheExport) {
    navtest::TempDir dir;
    navtest::AppDirectoryGuard appDir(dir.str());
    // The name mixes XML markup characters with non-ASCII UTF-8 bytes; the export must escape
    // them, and xmllint's string() must give back the same bytes.
    const std::string name = "A<B & \"C\" \xD0\x96\xD0\xB8\xD0\xB2";
    CTrackInfo info;
    info.name = CString(name.c_str());
    // A point in the demo town, whatever scale the projection has.
    const navcore::Map_point at = CMapDataset::degreesToMap(47.14, 9.52);
    CTrackSegment segment;
    segment.points.push_back({at.x, at.y, 1797215254, 9000, 50});
    const fs::path file = dir.path() / "named.trk";
    CString error;
    // The file holds one block, packed from the single-point segment by the callback. Its bounding
    // rectangle is the degenerate one at that point.
    ASSERT_TRUE(writeTrackFileAtomically(
        CPath(file.string().c_str()), info, {MapRect{at.x, at.y, at.x, at.y}},
        [&](size_t, uint8_t* out) {
            packTrackSegment(segment, out);
            return true;
        },
        &error));
    const fs::path gpx = dir.path() / "named.gpx";
    ASSERT_EQ(tool("gpx " + quoted(file.string()) + " > " + quoted(gpx.string())).status, 0);
    if (fs::exists(schema)) {
        const navtest::Command_run valid =
            navtest::run_command("xmllint --noout --schema " + quoted(schema) + " " + quoted(gpx.string()));
        EXPECT_EQ(valid.status, 0) << valid.out;
    }
    const navtest::Command_run back =
        navtest::run_command("xmllint --xpath \"string(//*[local-name()='trk']/*[local-name()='name'])\" " +
                             quoted(gpx.string()));
    // Newer xmllint ends the printed string with a line break.
    std::string read = back.out;
    if (!read.empty() && read.back() == '\n') read.pop_back();
    EXPECT_EQ(read, name);
    if (!fs::exists(schema)) GTEST_SKIP() << "not validated: the GPX schema " << schema << " is absent";
}

// A file named "tracks" in the folder to record into is somebody's file:
// it stays, and the tool says that it recorded nothing.
TEST(TrkTool, RecordingBesideAFileNamedTracksFailsAndKeepsTheFile) {
    navtest::TempDir dir;
    dir.write("tracks", "notes");
    const navtest::Command_run run = tool("record " + quoted(DEMO_NMEA_PATH) + " " + quoted(dir.str()) + " --speed 20");
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("no track can be recorded"), std::string::npos) << run.out;
    EXPECT_EQ(navtest::read_text(dir.path() / "tracks"), "notes");
}

TEST(TrkTool, DumpRefusesWhatTheReaderRefusesAndBoundsTheRest) {
    navtest::TempDir dir;
    CTrackInfo info;
    info.name = CString("Dumped");
    uint8_t header[kTrackFileHeaderBytes];
    packTrackInfo(info, header);
    const std::string head(reinterpret_cast<char*>(header), kTrackFileHeaderBytes);
    // Builds a zero-filled file of `blocks` blocks with the packed header at the start. The i-th
    // 16-byte slot from offset 112 is then filled with the byte i+1, for `boxes` slots.
    auto withBlocks = [&](size_t blocks, size_t boxes) {
        std::string b(blocks * kTrackFileBlockBytes, '\0');
        b.replace(0, head.size(), head);
        for (size_t i = 0; i < boxes; ++i) b.replace(112 + 16 * i, 16, std::string(16, char(i + 1)));
        return b;
    };
    std::string badVersion = withBlocks(1, 0), badMagic = withBlocks(1, 0), noZero = withBlocks(1, 0);
    badVersion[0] = 3;
    badMagic[2] = 0;
    // Fills 64 bytes from offset 28 with 'n', so no zero ends the name; the dump must still print
    // it.
    noZero.replace(28, 64, std::string(64, 'n'));
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
        const char* printed;
    };
    // A refused case must exit non-zero, and any other must print its text. The expected segment
    // counts fit min(boxes, blocks − 1): 3 blocks with 9 boxes give 2, and 251 blocks with 249
    // boxes give 249. 111 bytes stops one byte short of the first slot, which gives 0.
    const Case cases[] = {
        {"0 bytes", "", true, ""},
        {"111 bytes", head.substr(0, 111), false, "segments: 0"},
        {"bad version", badVersion, true, ""},
        {"bad magic", badMagic, true, ""},
        {"boxes beyond the file", withBlocks(3, 9), false, "segments: 2"},
        {"a name without a zero", noZero, false, "name: nnnnnnnn"},
        {"250 blocks", withBlocks(251, 249), false, "segments: 249"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir.path() / "t.trk";
        // The temporary stream is closed at the end of this statement, so each case's bytes are
        // written out whole before the tool reads them.
        std::ofstream(file, std::ios::binary) << c.bytes;
        const navtest::Command_run dumped = tool("dump " + quoted(file.string()));
        EXPECT_EQ(dumped.status != 0, c.refused) << dumped.out;
        if (!c.refused) {
            EXPECT_NE(dumped.out.find(c.printed), std::string::npos) << dumped.out;
        }
    }
}

}  // namespace
