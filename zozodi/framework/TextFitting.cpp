#include "zozodi/framework/TextFitting.h"

#include <cmath>

namespace zozodi {
namespace {

constexpr const char* kFace = "Tahoma";
constexpr float kStep = 0.1f;

enum class JumpRule { aboveMinimum, always };

float fitText(CGraphContext& gc, const CString& text, float& size, float maximum, float minimum, JumpRule rule) {
    // Sizes that are no numbers would never reach the minimum.
    if (!std::isfinite(size) || !std::isfinite(maximum) || !std::isfinite(minimum)) return 0;
    if (size <= minimum) return 0;
    float trying = size;
    for (;;) {
        gc.setFontSize(kFace, trying);
        const float width = gc.getTextWidth(text.c_str(), text.byteSize() - 1);
        if (width < maximum) {
            size = trying;
            return width;
        }
        // A jump only ever lowers the size: raised back to its floor from
        // just above the minimum it would jump again and again.
        if (width > 1.4f * maximum && (rule == JumpRule::always || trying > minimum + 0.01f)) {
            float jumped = trying / (0.95f * width / maximum);
            if (rule == JumpRule::aboveMinimum && jumped <= minimum) jumped = minimum + 0.11f;
            if (rule == JumpRule::always && jumped <= 1.0f) jumped = 1.1f;
            if (jumped < trying) trying = jumped;
        }
        const float next = trying - kStep;
        // At sizes so large that a step is lost in rounding, stop as if at
        // the minimum rather than loop.
        if (next <= minimum || !(next < trying)) return width;
        trying = next;
    }
}

}  // namespace

float fit_font_size_to_width(CGraphContext& gc, const CString& text, float& size, float maximum, float minimum) {
    return fitText(gc, text, size, maximum, minimum, JumpRule::aboveMinimum);
}

float shrink_font_to_width(CGraphContext& gc, const CString& text, float& size, float maximum, float minimum) {
    return fitText(gc, text, size, maximum, minimum, JumpRule::always);
}

}  // namespace zozodi
