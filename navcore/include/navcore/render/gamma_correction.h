#pragma once
// The gamma correction every style colour passes through.
#include <cstdint>

namespace navcore {

struct Gamma_correction {
    enum Mode : int32_t { identity = 0, linear_ramp = 1, power = 2 };
    int32_t mode = identity;
    float low = 0.0f;
    float high = 1.0f;
    float exponent = 1.0f;
};

}  // namespace navcore
