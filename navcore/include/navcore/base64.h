#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace navcore {

// Decodes standard Base64 (RFC 4648 alphabet) into buffer and returns the
// number of bytes written. Decoding stops at the first '=' or at the first
// byte outside the alphabet; a trailing group of one character yields
// nothing. Writing past buf_len fails the check "p != buffer + buf_len"
// (E_assertion_failed) instead of overrunning the buffer.
size_t base64_decode(std::string_view text, uint8_t* buffer, size_t buf_len);

}  // namespace navcore
