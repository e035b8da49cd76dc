/*
 * Serialises a jam file in memory: the record methods append little-endian words and tail bytes to
 * a buffer and count them, and bytes() puts the header in front, with the CRC-32 over the records
 * plus the trailing bytes. Version-6 records depend on call order, since each key is stored as its
 * difference from the previous one. gzipBytes and lzmaAloneBytes wrap any result in a container,
 * each in a single encoding pass.
 */
#include "support/jam_file_writer.h"

#include <lzma.h>
#include <zlib.h>

#include <stdexcept>

namespace navtest {

namespace {

void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

// Splits the key into a 33-bit high part and a 31-bit low part, so key = w0 * 2^31 + w1; for
// example, 0x180000001 gives high 1 and low 0x80000001, so w0 is 3 and w1 is 1. A high word of
// 2^31 or more would lose its top bit in the shift, hence the throw.
void JamFileWriter::words(uint64_t key, uint32_t& w0, uint32_t& w1) {
    const uint32_t high = static_cast<uint32_t>(key >> 32);
    const uint32_t low = static_cast<uint32_t>(key);
    if (high >= 0x80000000u) throw std::invalid_argument("jam key high word too large");
    w0 = (high << 1) | (low >> 31);
    w1 = low & 0x7FFFFFFFu;
}

JamFileWriter& JamFileWriter::key(uint64_t k, uint8_t direction, uint8_t speed, uint8_t percent, uint8_t category) {
    // The category is shifted above the direction bit and the cast drops its top bit, so direction
    // 1 with category 5 gives flags 0x0B.
    if (version >= 6) return keyV6Raw(k, static_cast<uint8_t>((direction & 1) | (category << 1)), speed);
    uint32_t w0, w1;
    words(k, w0, w1);
    return raw(w0, w1, std::string{char(direction), char(speed), char(percent), char(category)});
}

JamFileWriter& JamFileWriter::keyV6(uint64_t k, bool direction1, uint8_t speed, uint8_t category) {
    return keyV6Raw(k, static_cast<uint8_t>((direction1 ? 1 : 0) | (category << 1)), speed);
}

JamFileWriter& JamFileWriter::keyV6Raw(uint64_t k, uint8_t flags, uint8_t speed) {
    // This is an unsigned difference: a key lower than the previous one wraps to a value whose
    // high word is at least 2^31, so words() throws; keys 10 then 7 do this.
    const uint64_t difference = k - previous_;
    previous_ = k;
    uint32_t w0, w1;
    words(difference, w0, w1);
    return raw(w0, w1, std::string{char(flags), char(speed)});
}

JamFileWriter& JamFileWriter::raw(uint32_t w0, uint32_t w1, const std::string& tail) {
    put32(records_, w0);
    put32(records_, w1);
    records_ += tail;
    ++records_count_;
    return *this;
}

JamFileWriter& JamFileWriter::trailing(const std::string& bytes) {
    trailing_ += bytes;
    return *this;
}

std::string JamFileWriter::bytes() const {
    // The CRC covers only the records and the trailing bytes, never the 17 header bytes.
    const std::string body = records_ + trailing_;
    const uint32_t computed = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    std::string out;
    put16(out, sign);
    out += static_cast<char>(version);
    put32(out, time);
    out += static_cast<char>(points);
    out += static_cast<char>(color);
    out += static_cast<char>(full);
    put32(out, crc.value_or(computed));
    put32(out, count.value_or(records_count_));
    return out + body;
}

std::string gzipBytes(const std::string& data) {
    z_stream z{};
    // Window bits 31 is 15 plus 16, which makes zlib write the gzip wrapper; the bound plus slack
    // lets a single Z_FINISH call finish the stream.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const size_t produced = out.size() - z.avail_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(produced);
    return out;
}

std::string lzmaAloneBytes(const std::string& data, bool end_marker, std::optional<uint64_t> declared,
                           uint32_t dictionary) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    options.dict_size = 1u << 16;
    options.ext_flags = end_marker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    options.ext_size_low = 0;
    options.ext_size_high = 0;
    // The raw encoder writes no header, so the LZMA-alone header is built by hand below.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK) throw std::runtime_error("lzma_raw_encoder");
    std::string body(data.size() + data.size() / 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<uint8_t*>(body.data());
    stream.avail_out = body.size();
    lzma_ret rc;
    // LZMA_OK under LZMA_FINISH means the output filled before the end; the buffer doubles and
    // coding resumes after the bytes already produced.
    while ((rc = lzma_code(&stream, LZMA_FINISH)) == LZMA_OK) {
        const size_t used = body.size() - stream.avail_out;
        body.resize(body.size() * 2);
        stream.next_out = reinterpret_cast<uint8_t*>(body.data()) + used;
        stream.avail_out = body.size() - used;
    }
    const size_t produced = body.size() - stream.avail_out;
    lzma_end(&stream);
    if (rc != LZMA_STREAM_END) throw std::runtime_error("lzma_code");
    body.resize(produced);

    std::string out;
    // The properties byte is (pb * 5 + lp) * 9 + lc, here 93 for lc 3, lp 0 and pb 2.
    out += static_cast<char>((2 * 5 + 0) * 9 + 3);
    put32(out, dictionary);
    const uint64_t size = declared.value_or(data.size());
    // The declared size fills an eight-byte field as two little-endian 32-bit halves, low half
    // first.
    put32(out, static_cast<uint32_t>(size));
    put32(out, static_cast<uint32_t>(size >> 32));
    return out + body;
}

}  // namespace navtest
