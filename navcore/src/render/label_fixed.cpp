/*
 * Fixed-point arithmetic with 16 fraction bits in 64-bit integers, used by the label geometry.
 * Multiplication and division throw std::range_error on a zero divisor or out-of-range result
 * instead of overflowing. The 3×3 determinant is built from those products, and the conversion to
 * an integer rounds.
 */
#include "navcore/legendmgr/label_fixed.h"

#include <climits>
#include <stdexcept>

namespace navcore {

namespace {
// Products beyond this bound would leave too little headroom once shifted, so they are refused.
constexpr int64_t product_limit = 0x7FFFFFFFFFFF0000LL;
constexpr int64_t quotient_limit = int64_t(1) << 47;
}  // namespace

// The shift floors. For example, 1.5 × 1.5 is 98304 × 98304 = 9663676416, which shifted right by
// 16 gives 147456, or 2.25.
fixed fixmul(fixed a, fixed b) {
    // The low 64 bits of the full product, without signed overflow.
    const int64_t p = static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    if (p > product_limit || p < -product_limit) throw std::range_error("fixmul");
    return p >> 16;
}

// The dividend is shifted through unsigned to avoid signed overflow, and the quotient truncates
// toward zero; its magnitude must stay below 2^47.
fixed fixdiv(fixed a, fixed b) {
    if (b == 0) throw std::range_error("fixdiv");
    const int64_t n = static_cast<int64_t>(static_cast<uint64_t>(a) << 16);
    if (n == INT64_MIN && b == -1) throw std::range_error("fixdiv");
    const int64_t q = n / b;
    if (q >= quotient_limit || q <= -quotient_limit) throw std::range_error("fixdiv");
    return q;
}

// Rule of Sarrus for the rows (m1 m2 m3), (m4 m5 m6), (m7 m8 m9); any of the products may throw.
fixed fixed_det3(fixed m1, fixed m2, fixed m3, fixed m4, fixed m5, fixed m6, fixed m7, fixed m8, fixed m9) {
    return fixmul(fixmul(m2, m6), m7) + fixmul(fixmul(m1, m5), m9) + fixmul(fixmul(m4, m8), m3) -
           fixmul(fixmul(m3, m5), m7) - fixmul(fixmul(m1, m6), m8) - fixmul(fixmul(m9, m4), m2);
}

// Adds the first fraction bit, so halves round toward +∞. For example, 1.5 (98304) gives 1 + 1 =
// 2, and −1.5 gives −2 + 1 = −1.
int32_t fixed_to_int(fixed v) { return static_cast<int32_t>((v >> 16) + ((v >> 15) & 1)); }

bool fixed_le_int(fixed v, int32_t k) { return v <= static_cast<int64_t>(k) * fixed_one; }

}  // namespace navcore
