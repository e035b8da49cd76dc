#pragma once
// BOCU-1, the text coding of every name and key stored in a map database.
// It keeps most scripts near one byte per character and sorts byte-wise in
// code-point order, so stored keys can be compared without decoding. The rest
// of the engine works in UTF-8; these are the conversions at the store's edge.
//
// Every text starts from the state prev = 0x40; nothing carries over between
// texts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "navcore/engine_string.h"

namespace navcore {

constexpr std::uint32_t bocu1_initial_prev = 0x40;

// Returned by bocu1_decode_code_point when the input held only reset bytes
// (0xFF) up to its end: there is no code point to deliver.
constexpr std::uint32_t bocu1_no_code_point = 0xFFFFFFFF;

// Decodes one code point at `cursor` (which must be before `end`) and moves
// the cursor past it. Throws E_bocu1_error ("illegal char", "truncated
// sequence", "invalid codepoint") on bad input.
std::uint32_t bocu1_decode_code_point(std::uint32_t& prev, const std::uint8_t*& cursor,
                                      const std::uint8_t* end);

// Replaces `out` with the UTF-8 form of the BOCU-1 bytes. On error `out` is
// left as it was.
void bocu1_to_utf8(const std::uint8_t* begin, const std::uint8_t* end, String& out);

// Replaces `out` with the BOCU-1 form of UTF-8 text. Invalid UTF-8 raises the
// UTF-8 library's exceptions.
void navcore_Bocu1FromUnicode(const char* begin, const char* end, std::vector<std::uint8_t>& out);

}  // namespace navcore
