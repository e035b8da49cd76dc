/*
 * Decodes the two jam containers into a byte vector bounded by kJamFileMaxBytes. unpackLzma parses
 * the 13-byte LZMA-alone header itself, sizes the output to the declared length and runs liblzma's
 * raw LZMA1 decoder through decodeLzma. It tries once with the declared size and once with the
 * size unknown, drawing memory from the engine heap unless the caller passes an allocator.
 * unpackGzip inflates through zlib in 512-byte pieces and appends each piece's output only after
 * checking the size bound.
 */
#include "zozodi/online/JamFileDecoders.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#include "navcore/heap.h"
#include "platform/log.h"
#include "zozodi/online/JamFile.h"

namespace zozodi {

namespace {

// Five property bytes followed by the eight-byte declared size.
constexpr size_t kLzmaHeaderBytes = 13;
constexpr size_t kPieceBytes = 512;
// 0x80000 is 512 KiB, an eighth of the 4 MiB bound, reserved up front to cut reallocations while
// pieces are appended.
constexpr size_t kGzipReserve = 0x80000;

void* engineAlloc(void*, size_t count, size_t size) {
    // Stops count * size from wrapping; for example, count SIZE_MAX / 2 + 1 with size 2 would
    // otherwise ask for a tiny block.
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    try {
        return navcore_new_impl(count * size);
    } catch (...) {
        // A C library's callback must not throw: null is liblzma's "no memory".
        return nullptr;
    }
}

void engineFree(void*, void* p) { navcore_delete_impl(p); }

const lzma_allocator g_EngineAllocator = {engineAlloc, engineFree, nullptr};

// One raw LZMA1 decoding of `in` into `output` (its size is the bound).
bool decodeLzma(lzma_options_lzma options, uint64_t size, const lzma_allocator* allocator, const uint8_t* in,
                size_t inSize, std::vector<uint8_t>& output, size_t& produced) {
    // LZMA1EXT with ALLOW_EOPM accepts an end marker even when the size is known; the 64-bit size
    // is split into two 32-bit halves, and UINT64_MAX means unknown.
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options.ext_size_low = static_cast<uint32_t>(size);
    options.ext_size_high = static_cast<uint32_t>(size >> 32);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    stream.allocator = allocator;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) {
        lzma_end(&stream);
        return false;
    }
    stream.next_in = in;
    stream.avail_in = inSize;
    stream.next_out = output.data();
    stream.avail_out = output.size();
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK) {
        // Bytes left in and out are summed before each call, so a call that consumed and produced
        // nothing can be detected.
        const size_t before = stream.avail_in + stream.avail_out;
        ret = lzma_code(&stream, LZMA_FINISH);
        // No progress: the input ended, or the output is full before the end.
        if (ret == LZMA_OK && stream.avail_in + stream.avail_out == before) ret = LZMA_BUF_ERROR;
    }
    // Measured before lzma_end, which does not touch the output buffer.
    produced = output.size() - stream.avail_out;
    lzma_end(&stream);
    // Only a reached stream end counts as success; a full buffer or exhausted input does not.
    return ret == LZMA_STREAM_END;
}

}  // namespace

const lzma_allocator* engineLzmaAllocator() { return &g_EngineAllocator; }

bool unpackLzma(std::string_view input, std::vector<uint8_t>& output, const lzma_allocator* allocator) {
    if (input.size() < kLzmaHeaderBytes) return false;
    const auto* in = reinterpret_cast<const uint8_t*>(input.data());
    uint64_t declared = 0;
    // Bytes 5 to 12 hold the size, little-endian.
    for (int i = 0; i < 8; ++i) declared |= uint64_t(in[5 + i]) << (8 * i);
    // An all-bits-set "unknown" size has high bits and is refused, as is anything above 4 MiB.
    if ((declared >> 32) != 0 || declared > kJamFileMaxBytes) return false;

    lzma_options_lzma options{};
    const uint8_t props = in[0];
    // The byte is lc + 9 * lp + 45 * pb, so it has 225 valid values; for example, 93 gives lc 3,
    // lp 0 and pb 2.
    if (props >= 9 * 5 * 5) return false;
    options.lc = props % 9;
    options.lp = (props / 9) % 5;
    options.pb = props / 45;
    if (options.lc + options.lp > LZMA_LCLP_MAX) return false;
    uint32_t dictionary = uint32_t(in[1]) | (uint32_t(in[2]) << 8) | (uint32_t(in[3]) << 16) | (uint32_t(in[4]) << 24);
    // The output is at most the declared size: a larger window is never used.
    const uint32_t needed = std::max<uint32_t>(static_cast<uint32_t>(declared), LZMA_DICT_SIZE_MIN);
    // For example, with a declared size of 1000 the window is max(1000, 4096) = 4096 whatever the
    // header names; with 100000 declared, a 64 MiB header value becomes 100000.
    options.dict_size = std::clamp<uint32_t>(dictionary, LZMA_DICT_SIZE_MIN, needed);
    output.clear();
    try {
        // The size comes from the header alone, so an allocation failure is a decoding failure
        // rather than an exception.
        output.resize(static_cast<size_t>(declared));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const lzma_allocator* hooks = allocator ? allocator : &g_EngineAllocator;
    // First as declared, the end marker allowed right after the last byte;
    // then, for a stream whose end marker comes early, with the size
    // unknown (the marker required) and the output still bounded.
    size_t produced = 0;
    // Both attempts write from the start of output, so the second overwrites whatever the first
    // left; produced comes from the attempt that succeeded.
    if (!decodeLzma(options, declared, hooks, in + kLzmaHeaderBytes, input.size() - kLzmaHeaderBytes, output,
                    produced) &&
        !decodeLzma(options, UINT64_MAX, hooks, in + kLzmaHeaderBytes, input.size() - kLzmaHeaderBytes, output,
                    produced)) {
        output.clear();
        return false;
    }
    // Shrinks the output when the end marker came before the declared size.
    output.resize(produced);
    return true;
}

bool unpackGzip(std::string_view input, std::vector<uint8_t>& output) {
    output.clear();
    if (input.empty()) return false;
    z_stream z{};
    // 31 is a 15-bit window plus 16, which makes zlib accept a gzip wrapper only.
    if (inflateInit2(&z, 31) != Z_OK) return false;
    bool ok = false;
    try {
        output.reserve(kGzipReserve);
        uint8_t buffer[kPieceBytes];
        size_t offset = 0;
        bool done = false;
        bool failed = false;
        // Each pass feeds one piece of input; the loop stops at the stream end, on failure, or
        // when the input runs out.
        while (offset < input.size() && !done && !failed) {
            const size_t piece = std::min(kPieceBytes, input.size() - offset);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + offset));
            z.avail_in = static_cast<uInt>(piece);
            offset += piece;
            int rc = Z_OK;
            do {
                z.next_out = buffer;
                z.avail_out = kPieceBytes;
                rc = inflate(&z, Z_NO_FLUSH);
                // Z_BUF_ERROR is not fatal here: it only reports that no progress was possible,
                // and the loop goes on to the next piece.
                if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
                    failed = true;
                    break;
                }
                const size_t produced = kPieceBytes - z.avail_out;
                if (output.size() + produced > kJamFileMaxBytes) {
                    failed = true;
                    break;
                }
                output.insert(output.end(), buffer, buffer + produced);
                if (rc == Z_STREAM_END) {
                    done = true;
                    break;
                }
            } while (z.avail_out == 0);
        }
        // done stays false when the input ran out before Z_STREAM_END, as with a truncated stream.
        ok = done && !failed;
    } catch (...) {
        platform::log_printf("CMainJamTransfer::unpack: exception");
        ok = false;
    }
    // Runs on every path after a successful init, including after an exception.
    inflateEnd(&z);
    if (!ok) output.clear();
    return ok;
}

}  // namespace zozodi
