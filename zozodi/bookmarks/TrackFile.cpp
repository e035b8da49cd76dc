/*
 * Encodes, decodes, reads and writes the track file. Small helpers put and get little-endian
 * integers byte by byte, so the layout does not depend on the host's byte order, and others clamp
 * floating and 64-bit values into their fields. The public pack and unpack functions build on
 * these helpers. The readers open a file with openForReading, read with readAt and pass the bytes
 * to the unpackers. writeTrackFileAtomically builds block 0 itself and asks a callback for each
 * point block. Fd closes each descriptor on every return path.
 */
#include "zozodi/bookmarks/TrackFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include <utf8.h>

#include "platform/regular_file.h"
#include "zozodi/base/FileSystem.h"

namespace zozodi {
namespace {

// Lowest byte first: put16(p, 0x0102) stores 02 then 01.
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
    uint32_t v = 0;
    // Walks from the top byte down, so after the last shift p[0] is the lowest byte.
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
uint64_t get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The longest prefix of `bytes` that is whole, valid UTF-8.
std::string validPrefix(const char* bytes, size_t size) {
    // find_invalid returns the end when every byte is valid, so a valid name is kept whole; a
    // character cut off at the end stops the prefix before it.
    const char* end = utf8::find_invalid(bytes, bytes + size);
    return std::string(bytes, end);
}

uint8_t colourByte(float component) {
    if (!(component > 0)) return 0;  // also NaN
    if (component >= 1) return 255;
    // Truncates: 0.5 gives 127.5, stored as 127, and only 1 or more reaches 255.
    return uint8_t(component * 255.0f);
}

// Whole metres times 1000, in the field's range.
uint32_t lengthField(double metres) {
    const double mm = metres * 1000.0;
    // Negative and NaN lengths become 0. For example, 12.3456 m gives 12345.6, stored as 12345.
    if (!(mm > 0)) return 0;
    // Saturates at the field's maximum of 4294967295 mm, about 4295 km.
    if (mm >= 4294967295.0) return 4294967295u;
    return uint32_t(mm);
}

uint32_t durationField(int64_t seconds) {
    if (seconds <= 0) return 0;
    // Durations beyond 32 bits saturate instead of wrapping.
    if (seconds >= int64_t(4294967295u)) return 4294967295u;
    return uint32_t(seconds);
}

// Reads up to `count` bytes from `offset`; the count read, or -1.
int64_t readAt(int fd, uint8_t* out, size_t count, uint64_t offset) {
    size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's offset alone, and a short read is continued from where it
        // stopped.
        const ssize_t n = ::pread(fd, out + done, count - done, off_t(offset + done));
        if (n < 0) {
            // An interrupted call is retried; any other error fails the whole read.
            if (errno == EINTR) continue;
            return -1;
        }
        // End of file returns the count so far, which may be less than asked.
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

bool writeAll(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        // write may take fewer bytes than asked, so the loop continues from there.
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Owns one descriptor and closes it when it goes out of scope. release hands the descriptor over
// so it can be closed by hand and its result checked.
class Fd {
public:
    explicit Fd(int fd) : m_Fd(fd) {}
    ~Fd() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_Fd; }
    int release() { return std::exchange(m_Fd, -1); }

private:
    int m_Fd;
};

// Opened without waiting: a FIFO or a device among the track files is
// refused at once, with its reason in `why`.
int openForReading(const CPath& path, CString* why) {
    int error = 0;
    const int fd = platform::open_regular_file(native_path(path), O_RDONLY, 0, &error);
    // The error code becomes text only on failure and only when why is given.
    if (fd < 0 && why) *why = CString(platform::file_error_text(error).c_str());
    return fd;
}

uint64_t fileSize(int fd) {
    struct stat st {};
    // A failed fstat, or a size of zero or less, reads as 0, and unpackTrackBoxes then finds no
    // boxes.
    return ::fstat(fd, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

}  // namespace

bool map_rect_contains(const MapRect& rect, int32_t x, int32_t y) {
    return rect.minX <= x && x <= rect.maxX && rect.minY <= y && y <= rect.maxY;
}

MapRect map_rect_union(const MapRect& a, const MapRect& b) {
    MapRect r;
    r.minX = std::min(a.minX, b.minX);
    r.minY = std::min(a.minY, b.minY);
    r.maxX = std::max(a.maxX, b.maxX);
    r.maxY = std::max(a.maxY, b.maxY);
    if (r.minX > r.maxX) std::swap(r.minX, r.maxX);
    if (r.minY > r.maxY) std::swap(r.minY, r.maxY);
    return r;
}

bool isTrackSegmentFull(const CTrackSegment& segment) {
    // Full means one more point would overflow the block: 215 points take 4085 bytes, and 216
    // would take 4104, which is more than 4096.
    return (segment.points.size() + 1) * kTrackFilePointBytes > kTrackFileBlockBytes;
}

size_t packTrackPoint(const CTrackPoint& point, uint8_t* out) {
    // Offsets: x at 0, y at 4, heading at 8, time at 10 and speed at 18. Signed values are stored
    // as their two's-complement bits.
    put32(out, uint32_t(point.x));
    put32(out + 4, uint32_t(point.y));
    put16(out + 8, point.heading);
    put64(out + 10, uint64_t(point.time));
    out[18] = point.speed;
    return kTrackFilePointBytes;
}

CTrackPoint unpackTrackPoint(const uint8_t* in) {
    CTrackPoint p;
    // Casting back to signed undoes the packing, so negative coordinates and times survive the
    // round trip.
    p.x = int32_t(get32(in));
    p.y = int32_t(get32(in + 4));
    p.heading = get16(in + 8);
    p.time = int64_t(get64(in + 10));
    p.speed = in[18];
    return p;
}

uint32_t packTrackColour(const TrackColour& colour) {
    // Red goes in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; alpha is not stored.
    return uint32_t(colourByte(colour.red)) << 16 | uint32_t(colourByte(colour.green)) << 8 | colourByte(colour.blue);
}

TrackColour unpackTrackColour(uint32_t word) {
    TrackColour c;
    c.red = float((word >> 16) & 255) * (1.0f / 255.0f);
    c.green = float((word >> 8) & 255) * (1.0f / 255.0f);
    c.blue = float(word & 255) * (1.0f / 255.0f);
    // Alpha is not in the file, so every colour read is opaque. A stored 127 reads back as about
    // 0.498, not 0.5.
    c.alpha = 1.0f;
    return c;
}

CString trackFieldName(const CString& name) {
    const std::string_view text = name.view();
    // A name of at most 63 bytes goes in unchanged.
    if (text.size() < kTrackFileNameBytes) return name;
    // Otherwise the name is cut to 63 bytes. For example, a two-byte character at bytes 62 and 63
    // makes n step back to 62, keeping 62 bytes.
    size_t n = kTrackFileNameBytes - 1;
    // Back to the first byte of the character the cut would split.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return CString::fromBytes(text.substr(0, n));
}

void packTrackInfo(const CTrackInfo& info, uint8_t out[kTrackFileHeaderBytes]) {
    // Zeroing first leaves the unused header bytes and the rest of the name field zero.
    std::memset(out, 0, kTrackFileHeaderBytes);
    out[0] = kTrackFileVersion;
    put16(out + 2, kTrackFileMagic);
    put32(out + 4, uint32_t(info.box.minX));
    put32(out + 8, uint32_t(info.box.minY));
    put32(out + 12, uint32_t(info.box.maxX));
    put32(out + 16, uint32_t(info.box.maxY));
    put32(out + 20, lengthField(info.length));
    put32(out + 24, durationField(info.durationSeconds));
    const CString name = trackFieldName(info.name);
    std::memcpy(out + 28, name.c_str(), name.byteSize() - 1);
    put64(out + 96, uint64_t(info.start.toUnixTime()));
    put32(out + 104, packTrackColour(info.colour));
}

bool unpackTrackInfo(const uint8_t* bytes, size_t size, CTrackInfo& info) {
    if (size == 0) return false;
    // Short input is copied into a zeroed 112-byte buffer, so every field below is read within
    // bounds and missing bytes read as zero.
    uint8_t header[kTrackFileHeaderBytes] = {};
    std::memcpy(header, bytes, std::min(size, kTrackFileHeaderBytes));
    // Both the version at byte 0 and the magic at byte 2 must match.
    if (header[0] != kTrackFileVersion || get16(header + 2) != kTrackFileMagic) return false;
    const char* name = reinterpret_cast<const char*>(header + 28);
    // strnlen stops at 64 even when the field holds no zero, keeping the name inside the field.
    const size_t nameBytes = strnlen(name, kTrackFileNameBytes);
    info.name = CString::fromBytes(validPrefix(name, nameBytes));
    info.box.minX = int32_t(get32(header + 4));
    info.box.minY = int32_t(get32(header + 8));
    info.box.maxX = int32_t(get32(header + 12));
    info.box.maxY = int32_t(get32(header + 16));
    // Millimetres back to metres: 12345 reads as 12.345.
    info.length = double(get32(header + 20)) * 0.001;
    info.durationSeconds = get32(header + 24);
    info.start = CDateTime::fromUnixTime(int64_t(get64(header + 96)));
    info.colour = unpackTrackColour(get32(header + 104));
    return true;
}

std::vector<CTrackBox> unpackTrackBoxes(const uint8_t* bytes, size_t size, uint64_t fileSize) {
    std::vector<CTrackBox> boxes;
    const uint64_t blocks = fileSize / kTrackFileBlockBytes;
    // One box per point block after block 0. A file of 3 blocks (12288 bytes) gives at most 2
    // boxes, a file shorter than 2 blocks gives none, and the count is capped at 249.
    const size_t count = blocks > 1 ? size_t(std::min<uint64_t>(blocks - 1, kTrackFileMaxBoxes)) : 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kTrackFileHeaderBytes + i * kTrackFileBoxBytes;
        // Stops rather than read past the bytes given.
        if (at + kTrackFileBoxBytes > size) break;
        const uint8_t* p = bytes + at;
        // An all-zero box ends the list, so the zeroed tail of block 0 is not read as boxes.
        if (std::all_of(p, p + kTrackFileBoxBytes, [](uint8_t b) { return b == 0; })) break;
        CTrackBox box;
        box.minX = int32_t(get32(p));
        box.minY = int32_t(get32(p + 4));
        box.maxX = int32_t(get32(p + 8));
        box.maxY = int32_t(get32(p + 12));
        boxes.push_back(box);
    }
    return boxes;
}

std::vector<CTrackPoint> unpackTrackBlock(const uint8_t* block, size_t size) {
    std::vector<CTrackPoint> points;
    // At most 215 records fit in 4096 bytes, so the last 11 bytes are never read.
    const size_t records = std::min(size, kTrackFileBlockBytes) / kTrackFilePointBytes;
    for (size_t i = 0; i < records; ++i) {
        const uint8_t* p = block + i * kTrackFilePointBytes;
        // An all-zero record ends the points, so the zeroed tail of a block yields no points.
        if (std::all_of(p, p + kTrackFilePointBytes, [](uint8_t b) { return b == 0; })) break;
        points.push_back(unpackTrackPoint(p));
    }
    return points;
}

void packTrackSegment(const CTrackSegment& segment, uint8_t out[kTrackFileBlockBytes]) {
    std::memset(out, 0, kTrackFileBlockBytes);
    // Points beyond 215 do not fit in the block and are dropped.
    const size_t n = std::min(segment.points.size(), kTrackFileMaxSegmentPoints);
    for (size_t i = 0; i < n; ++i) packTrackPoint(segment.points[i], out + i * kTrackFilePointBytes);
}

bool readTrackInfo(CTrackInfo& info, const CPath& path, CString* why) {
    Fd fd(openForReading(path, why));
    if (fd.get() < 0) return false;
    uint8_t header[kTrackFileHeaderBytes] = {};
    const int64_t n = readAt(fd.get(), header, sizeof header, 0);
    // Any bytes at all go to unpackTrackInfo, which pads a short file.
    if (n > 0 && unpackTrackInfo(header, size_t(n), info)) return true;
    // An empty file, a wrong version or a wrong magic gets the format message; only a read error
    // gets errno's text.
    if (why) *why = n < 0 ? CString(std::strerror(errno)) : CString("not a track file of version 4");
    return false;
}

bool readTrackBoxes(std::vector<CTrackBox>& boxes, const CPath& path, CString* why) {
    Fd fd(openForReading(path, why));
    if (fd.get() < 0) return false;
    uint8_t block[kTrackFileBlockBytes] = {};
    const int64_t n = readAt(fd.get(), block, sizeof block, 0);
    if (n < 0) {
        if (why) *why = CString(std::strerror(errno));
        return false;
    }
    // The file's size, not the count of bytes read, limits how many boxes count.
    boxes = unpackTrackBoxes(block, size_t(n), fileSize(fd.get()));
    return true;
}

bool readTrackSegments(std::vector<CTrackSegment>& segments, const CPath& path) {
    Fd fd(openForReading(path, nullptr));
    if (fd.get() < 0) return false;
    uint8_t block[kTrackFileBlockBytes] = {};
    int64_t n = readAt(fd.get(), block, sizeof block, 0);
    if (n < 0) return false;
    // The box count decides how many blocks are read, so point blocks beyond the last box are not
    // read.
    const size_t count = unpackTrackBoxes(block, size_t(n), fileSize(fd.get())).size();
    segments.clear();
    for (size_t i = 0; i < count; ++i) {
        std::memset(block, 0, sizeof block);
        // Segment i is in block i + 1. The block was zeroed first, so a short read at the end of
        // the file leaves the rest empty.
        n = readAt(fd.get(), block, sizeof block, uint64_t(i + 1) * kTrackFileBlockBytes);
        if (n < 0) return false;
        CTrackSegment segment;
        segment.points = unpackTrackBlock(block, size_t(n));
        segments.push_back(std::move(segment));
    }
    return true;
}

bool writeTrackFileAtomically(const CPath& path, const CTrackInfo& info, const std::vector<CTrackBox>& boxes,
                              const TrackBlockSource& block, CString* error) {
    const std::string target = native_path(path);
    const std::string temp = target + ".tmp";
    // Saves errno before unlink can change it, then removes the temporary file so the target is
    // left as it was.
    const auto fail = [&](const char* step) {
        const int e = errno;
        if (error) error->format("%s: %s", step, std::strerror(e));
        ::unlink(temp.c_str());
        return false;
    };
    // The track is the user's location history: readable by its owner
    // only. A stale file of the temporary name (even a FIFO) is ours to
    // replace; made anew, it never keeps another mode, and O_EXCL follows
    // no link.
    ::unlink(temp.c_str());
    Fd fd(platform::open_regular_file(temp, O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (fd.get() < 0) return fail("open");
    // Boxes beyond 249 are dropped, and so are their blocks.
    const size_t count = std::min(boxes.size(), kTrackFileMaxBoxes);
    // Block 0: header and boxes, zero to its end only when point blocks follow.
    std::vector<uint8_t> first(count > 0 ? kTrackFileBlockBytes : kTrackFileHeaderBytes, 0);
    // The header fills bytes 0 to 111 of block 0, and the boxes follow from byte 112.
    packTrackInfo(info, first.data());
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = first.data() + kTrackFileHeaderBytes + i * kTrackFileBoxBytes;
        put32(p, uint32_t(boxes[i].minX));
        put32(p + 4, uint32_t(boxes[i].minY));
        put32(p + 8, uint32_t(boxes[i].maxX));
        put32(p + 12, uint32_t(boxes[i].maxY));
    }
    if (!writeAll(fd.get(), first.data(), first.size())) return fail("write");
    std::vector<uint8_t> bytes(kTrackFileBlockBytes);
    for (size_t i = 0; i < count; ++i) {
        std::fill(bytes.begin(), bytes.end(), 0);
        // Each block starts zeroed, so a callback that fills fewer bytes leaves the rest zero.
        if (!block(i, bytes.data())) {
            // A callback failure sets no errno, so EIO is set for the message.
            errno = EIO;
            return fail("read points");
        }
        if (!writeAll(fd.get(), bytes.data(), bytes.size())) return fail("write");
    }
    // Syncs the data before the rename, so the new name never refers to bytes not yet on the disk.
    if (::fsync(fd.get()) != 0) return fail("fsync");
    // release leaves Fd nothing to close, so this close is the only one and its failure can be
    // reported.
    if (::close(fd.release()) != 0) return fail("close");
    // rename replaces the target in one step, so readers see either the old file or the new one.
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail("rename");
    // The rename itself reaches the disk with the folder.
    const std::string folder = target.substr(0, target.find_last_of('/') == std::string::npos
                                                     ? 0
                                                     : target.find_last_of('/'));
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Failing to open or sync the folder does not fail the write, because the file is already in
    // place.
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

}  // namespace zozodi
