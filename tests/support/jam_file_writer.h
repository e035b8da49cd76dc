#pragma once
// Builds jam files for tests: the header fields, version-5 and version-6
// records from edge keys (the inverse of the key rule, version 6 as running
// 64-bit differences) or from raw words, the CRC-32, and the two containers
// (gzip, and LZMA-alone around liblzma's raw LZMA1 encoder).
#include <cstdint>
#include <optional>
#include <string>

namespace navtest {

class JamFileWriter {
public:
    uint16_t sign = 0;
    uint8_t version = 6;
    uint32_t time = 0;
    uint8_t points = 0;
    uint8_t color = 0;
    uint8_t full = 1;
    std::optional<uint32_t> crc;    // the computed CRC-32 unless set
    std::optional<uint32_t> count;  // the number of records unless set

    // Version 5: direction byte, speed, percent, category. Version 6: the
    // direction is bit 0 of `flags` and the category the rest; `percent`
    // is not written.
    JamFileWriter& key(uint64_t key, uint8_t direction, uint8_t speed, uint8_t percent, uint8_t category);
    // A version-6 record: direction 0/1 and a category 0..127 (or a raw byte).
    JamFileWriter& keyV6(uint64_t key, bool direction1, uint8_t speed, uint8_t category);
    JamFileWriter& keyV6Raw(uint64_t key, uint8_t flags, uint8_t speed);
    // The words as written, whatever the version (a difference from version 6).
    JamFileWriter& raw(uint32_t w0, uint32_t w1, const std::string& tail);
    JamFileWriter& trailing(const std::string& bytes);

    std::string bytes() const;

    // The two words of a key (its high word must be below 2^31).
    static void words(uint64_t key, uint32_t& w0, uint32_t& w1);

private:
    std::string records_;
    std::string trailing_;
    uint64_t previous_ = 0;
    uint32_t records_count_ = 0;
};

std::string gzipBytes(const std::string& data);
// LZMA-alone: lc 3, lp 0, pb 2. `declared`: the header's size (default the
// data's size; UINT64_MAX for "size not given"); `end_marker` writes the
// end-of-stream marker; `dictionary` is the header's dictionary size.
std::string lzmaAloneBytes(const std::string& data, bool end_marker, std::optional<uint64_t> declared = {},
                           uint32_t dictionary = 1u << 16);

}  // namespace navtest
