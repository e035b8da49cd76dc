// trk-tool: looks into track files and makes them from NMEA recordings.
//
//   trk-tool dump FILE.trk        the header and the boxes; exit 1 on a file
//                                 that is no track
//   trk-tool gpx FILE.trk         the track as GPX 1.1 on stdout
//   trk-tool record NMEA DIR [--speed N] [--autosave S]
//                                 replays NMEA through the program's file
//                                 provider, location manager and recorder
//                                 into DIR/tracks; the file's end stops it
//
// The recording's fix filter measures time by the fixes' own times, so a
// recording of one file always keeps the same fixes, whatever the speed.
#include <json/value.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "navcore/geo_math.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/bookmarks/CTrackRecorder.h"
#include "zozodi/bookmarks/TrackFile.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/CNMEAfileProvider.h"
#include "zozodi/location/LocationManagerSettings.h"

namespace {

using namespace zozodi;
namespace fs = std::filesystem;

int usage() {
    std::cerr << "usage: trk-tool dump FILE.trk | gpx FILE.trk | record NMEA DIR [--speed N] [--autosave S]\n";
    return 2;
}

// A device path for a file name given on the command line.
CPath devicePath(const std::string& file) { return CPath(fs::absolute(file).string().c_str()); }

std::string isoTime(int64_t seconds) {
    const CDateTime t = CDateTime::fromUnixTime(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", int(t.year), int(t.month), int(t.day),
                  int(t.hour), int(t.minute), int(t.second));
    return text;
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

int dump(const std::string& file) {
    const CPath path = devicePath(file);
    CTrackInfo info;
    if (!readTrackInfo(info, path)) {
        std::cerr << "trk-tool: " << file << " is not a track file (or cannot be read)\n";
        return 1;
    }
    std::vector<CTrackBox> boxes;
    std::vector<CTrackSegment> segments;
    if (!readTrackBoxes(boxes, path) || !readTrackSegments(segments, path)) {
        std::cerr << "trk-tool: " << file << ": the boxes cannot be read\n";
        return 1;
    }
    char line[256];
    std::cout << "name: " << info.name.str() << "\n";
    std::snprintf(line, sizeof line, "start: %04d-%02d-%02d %02d:%02d:%02d\n", int(info.start.year),
                  int(info.start.month), int(info.start.day), int(info.start.hour), int(info.start.minute),
                  int(info.start.second));
    std::cout << line;
    std::snprintf(line, sizeof line, "length: %.3f m\nduration: %lld s\ncolour: #%06X\n", info.length,
                  static_cast<long long>(info.durationSeconds), packTrackColour(info.colour));
    std::cout << line;
    std::cout << "box: " << info.box.minX << " " << info.box.minY << " " << info.box.maxX << " " << info.box.maxY
              << "\n";
    size_t points = 0;
    for (const CTrackSegment& s : segments) points += s.points.size();
    std::cout << "segments: " << boxes.size() << "\npoints: " << points << "\n";
    for (size_t i = 0; i < boxes.size(); ++i)
        std::cout << "segment " << i << ": " << boxes[i].minX << " " << boxes[i].minY << " " << boxes[i].maxX << " "
                  << boxes[i].maxY << ", " << (i < segments.size() ? segments[i].points.size() : 0) << " points\n";
    return 0;
}

int gpx(const std::string& file) {
    const CPath path = devicePath(file);
    CTrackInfo info;
    std::vector<CTrackSegment> segments;
    if (!readTrackInfo(info, path) || !readTrackSegments(segments, path)) {
        std::cerr << "trk-tool: " << file << " is not a track file (or cannot be read)\n";
        return 1;
    }
    std::cout << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<gpx version=\"1.1\" creator=\"trk-tool\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                 " <trk>\n  <name>"
              << xmlEscaped(info.name.str()) << "</name>\n";
    char line[160];
    for (const CTrackSegment& segment : segments) {
        std::cout << "  <trkseg>\n";
        for (const CTrackPoint& p : segment.points) {
            const GeoDegrees at = CMapDataset::mapToDegrees({p.x, p.y});
            std::snprintf(line, sizeof line, "   <trkpt lat=\"%.6f\" lon=\"%.6f\"><time>%s</time></trkpt>\n", at.lat,
                          at.lon, isoTime(p.time).c_str());
            std::cout << line;
        }
        std::cout << "  </trkseg>\n";
    }
    std::cout << " </trk>\n</gpx>\n";
    return 0;
}

// The fix filter's clock: the time of the fix being handled, which the
// manager holds as its current fix while it delivers it.
CLocationManager* g_manager = nullptr;
int64_t fixTimeClock() { return g_manager ? g_manager->currentFix().fixTime.toUnixTime() * 1000 : 0; }

int record(const std::vector<std::string>& args) {
    if (args.size() < 2) return usage();
    const std::string nmea = args[0];
    const std::string dir = args[1];
    double speed = 1.0;
    int autosave = 300;
    for (size_t i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "--speed")
            speed = std::stod(args[i + 1]);
        else if (args[i] == "--autosave")
            autosave = std::stoi(args[i + 1]);
        else
            return usage();
    }
    if (!fs::exists(nmea)) {
        std::cerr << "trk-tool: " << nmea << " does not exist\n";
        return 1;
    }
    fs::create_directories(dir);
    platform::set_app_directory(fs::absolute(dir).string());

    CProfile profile;
    profile.Init(CPath("settings.db"));
    LocationManagerSettings settings(profile);
    CRefPtr<CNMEAfileProvider> provider(new CNMEAfileProvider());
    // The manager keeps its own ticks: it reads its clock under its lock,
    // and the fix-time clock asks the manager for its fix.
    CLocationManager manager(
        settings, [&](std::vector<CLocationProvider*>& out) { out.push_back(provider.get()); },
        &platform::tick_count_ms);
    g_manager = &manager;
    {
        CTrackRecorder recorder(&manager, &fixTimeClock);
        recorder.loadTracks();
        recorder.setAutosaveInterval(autosave);
        if (!recorder.startRecording(CString(fs::path(nmea).stem().string().c_str()), {1.0f, 0.0f, 0.0f, 1.0f})) {
            std::cerr << "trk-tool: no track can be recorded: " << (fs::path(dir) / "tracks").string()
                      << " is not a folder and cannot be made one\n";
            return 1;
        }
        Json::Value device(Json::objectValue);
        device["Location Provider"] = "zozodi.locationprovider.NMEAfile";
        device["NMEA file"] = fs::absolute(nmea).string();
        device["NMEA speed"] = speed;
        manager.init(device);
        if (!manager.isRunning()) {
            std::cerr << "trk-tool: the replay of " << nmea << " does not start\n";
            recorder.stopRecording();
            return 1;
        }
        while (provider->isReading()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        recorder.stopRecording();
        recorder.setAutosaveInterval(0);
        manager.shutdown();
        const CRefPtr<CTrack> track = recorder.first();
        if (track) std::cout << native_path(track->path()) << "\n";
    }
    g_manager = nullptr;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) return usage();
    // Only the tool's own lines on the console, not the program's log.
    platform::Log_options quiet;
    quiet.console = false;
    platform::configure_log(quiet);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "dump" && args.size() == 2) return dump(args[1]);
    if (args[0] == "gpx" && args.size() == 2) return gpx(args[1]);
    if (args[0] == "record") return record(rest);
    return usage();
}
