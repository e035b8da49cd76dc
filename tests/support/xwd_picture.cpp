/*
 * Loads an xwd dump into memory in one read and takes the header fields it needs as big-endian
 * words. It refuses anything other than 32-bit pixels with 0xFF0000/0xFF00/0xFF masks, or a file
 * too short for its rows. It then repacks every pixel as 0x00RRGGBB.
 */
#include "support/xwd_picture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace navtest {

namespace {

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

std::optional<RgbPicture> refuse(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return std::nullopt;
}

}  // namespace

std::optional<RgbPicture> read_xwd(const std::string& file, std::string* why) {
    // Read whole in one call: byte by byte through a stream iterator, a
    // dump of a large window takes seconds in the sanitizers' build.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
    // tellg gives -1 when the file cannot be opened; clamping that to 0 leaves the buffer empty,
    // so the header check below refuses the file.
    std::vector<uint8_t> b(size_t(std::max<std::streamoff>(size, 0)));
    in.seekg(0);
    if (!b.empty() && !in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()))) b.clear();
    // Fewer than 100 bytes cannot hold the 25 header words read below.
    if (b.size() < 100) return refuse(why, "dump of " + std::to_string(b.size()) + " bytes has no header");
    const uint32_t headerSize = be32(b, 0), width = be32(b, 16), height = be32(b, 20), byteOrder = be32(b, 28);
    const uint32_t bpp = be32(b, 44), bytesPerLine = be32(b, 48);
    const uint32_t redMask = be32(b, 56), greenMask = be32(b, 60), blueMask = be32(b, 64), colours = be32(b, 76);
    if (bpp != 32 || redMask != 0xFF0000 || greenMask != 0xFF00 || blueMask != 0xFF) {
        std::ostringstream reason;
        reason << "dump with " << bpp << " bits per pixel, masks " << std::hex << redMask << " " << greenMask << " "
               << blueMask;
        return refuse(why, reason.str());
    }
    // Pixels start after the header, whose size includes the window name, and 12 bytes per colour
    // entry: a 107-byte header and 256 entries give 3179.
    const size_t data = size_t(headerSize) + size_t(colours) * 12;
    // Each row may carry padding past width * 4 bytes, so rows are stepped by bytesPerLine rather
    // than by the width.
    if (bytesPerLine < width * 4 || b.size() < data + size_t(bytesPerLine) * height)
        return refuse(why, "dump of " + std::to_string(b.size()) + " bytes is short of " + std::to_string(width) + "x" +
                               std::to_string(height));
    RgbPicture image{int(width), int(height), std::vector<uint32_t>(size_t(width) * height)};
    uint32_t* out = image.rgb.data();
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = b.data() + data + size_t(y) * bytesPerLine;
        for (uint32_t x = 0; x < width; ++x, p += 4)
            *out++ = byteOrder == 0 ? (p[0] | p[1] << 8 | uint32_t(p[2]) << 16)
                                    : (uint32_t(p[1]) << 16 | p[2] << 8 | p[3]);
    }
    return image;
}

int channel_diff(uint32_t a, uint32_t b) {
    int worst = 0;
    // The top byte is ignored: 0x102030 against 0x1A2028 gives max(8, 0, 10) = 10.
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

}  // namespace navtest
