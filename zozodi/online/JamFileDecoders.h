#pragma once
// The two containers a jam reply comes in: LZMA-alone (tried first) and gzip.
// Both give at most 4 MiB (kJamFileMaxBytes) and fail beyond it, so a small
// reply can never fill the memory.
#include <lzma.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace zozodi {

// LZMA-alone: 5 property bytes (lc, lp, pb as one byte, then the dictionary
// size), the 8-byte declared size, the stream. The declared size must be at
// most 4 MiB ("size not given", all bits set, is refused); the output is
// exactly that size, or the bytes produced when the stream's end marker
// comes first. The dictionary is never made larger than the output needs,
// whatever the header names. liblzma refuses lc + lp above 4. `allocator`
// defaults to the engine heap.
bool unpackLzma(std::string_view input, std::vector<uint8_t>& output, const lzma_allocator* allocator = nullptr);

// gzip (RFC 1952) through zlib's inflate with window bits 31, fed in
// 512-byte pieces. Fails on empty input, damaged or truncated streams (no
// end marker) and output beyond 4 MiB.
bool unpackGzip(std::string_view input, std::vector<uint8_t>& output);

// The engine heap as liblzma's allocator.
const lzma_allocator* engineLzmaAllocator();

}  // namespace zozodi
