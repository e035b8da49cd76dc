// Arbitrary bytes as a track file: the header, box list and point-block
// readers never read outside the bytes, bound every count, and give names
// that are whole UTF-8 within the field.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/bookmarks/TrackFile.h"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "track-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        platform::set_app_directory(pattern);
        platform::Log_options options;
        options.enabled = false;
        platform::configure_log(options);
        return std::filesystem::path(pattern);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zozodi;
    if (size > 2 * 1024 * 1024) return 0;
    // The bytes in memory, exactly as long as they are.
    std::vector<uint8_t> bytes(data, data + size);
    CTrackInfo info;
    if (unpackTrackInfo(bytes.data(), bytes.size(), info) && info.name.byteSize() > kTrackFileNameBytes + 1)
        __builtin_trap();
    const std::vector<CTrackBox> boxes = unpackTrackBoxes(bytes.data(), bytes.size(), bytes.size());
    if (boxes.size() > kTrackFileMaxBoxes) __builtin_trap();
    for (size_t at = kTrackFileBlockBytes; at < bytes.size(); at += kTrackFileBlockBytes)
        if (unpackTrackBlock(bytes.data() + at, bytes.size() - at).size() > kTrackFileMaxSegmentPoints) __builtin_trap();

    // The same bytes as a file.
    const std::filesystem::path file = folder() / "fuzz.trk";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const CPath path("fuzz.trk");
    CTrackInfo fromFile;
    const bool read = readTrackInfo(fromFile, path);
    if (read != unpackTrackInfo(bytes.data(), bytes.size(), info)) __builtin_trap();
    std::vector<CTrackBox> fileBoxes;
    if (!readTrackBoxes(fileBoxes, path) || fileBoxes != boxes) __builtin_trap();
    std::vector<CTrackSegment> segments;
    if (!readTrackSegments(segments, path) || segments.size() != boxes.size()) __builtin_trap();
    return 0;
}
