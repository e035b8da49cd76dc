#pragma once
// The fixed-point numbers of the label geometry's curve fit: a value times
// 2^16 in 64 bits, valid strictly between -2^47 and 2^47. Multiplication
// and division refuse results outside that range with std::range_error.
#include <cstdint>

namespace navcore {

using fixed = int64_t;

constexpr fixed fixed_one = 65536;

// (a * b) >> 16; throws "fixmul" when the 64-bit product of the raw values
// lies beyond +-0x7FFF_FFFF_FFFF_0000.
fixed fixmul(fixed a, fixed b);
// (a << 16) / b, toward zero; throws "fixdiv" for b = 0 or a quotient at or
// beyond +-2^47.
fixed fixdiv(fixed a, fixed b);
// The determinant of a 3 x 3 matrix given row by row, by the rule of Sarrus
// with every product through fixmul.
fixed fixed_det3(fixed m1, fixed m2, fixed m3, fixed m4, fixed m5, fixed m6, fixed m7, fixed m8, fixed m9);
// Nearest integer, halves upward.
int32_t fixed_to_int(fixed v);
// v <= k.
bool fixed_le_int(fixed v, int32_t k);

}  // namespace navcore
