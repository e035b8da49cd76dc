#pragma once
// A point or a size in the drawing interface: two floats, millimetres unless
// an operation says pixels.
namespace zozodi {

struct CPointF {
    float x = 0.0f;
    float y = 0.0f;
};

}  // namespace zozodi
