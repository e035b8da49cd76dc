#pragma once
// A rectangle in millimetres: x, y of the top-left corner, then width and height.
namespace zozodi {

struct CRectF {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

}  // namespace zozodi
