#include "zozodi/framework/TextFitting.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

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

float measure(CGraphContext& gc, std::string_view text) { return gc.getTextWidth(text.data(), text.size()); }

// The length of the UTF-8 sequence that starts at `at`; a stray byte counts
// as one, so that bad input still advances.
size_t sequenceLength(std::string_view text, size_t at) {
    size_t n = 1;
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
    return n;
}

}  // namespace

CString fit_text_to_width(const CString& text, CGraphContext& gc, float width) {
    const std::string_view all = text.view();
    if (measure(gc, all) <= width) return text;
    const float room = width - measure(gc, "...");
    // Whole words first: `at` is where the first word that does not fit
    // starts.
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find(' ', at);
        if (end == std::string_view::npos) end = all.size();
        if (measure(gc, all.substr(0, end)) > room) break;
        at = end < all.size() ? end + 1 : end;
    }
    // Then single code points of that word.
    size_t cut = at;
    while (cut < all.size() && all[cut] != ' ') {
        const size_t next = cut + sequenceLength(all, cut);
        if (measure(gc, all.substr(0, next)) > room) break;
        cut = next;
    }
    std::string out(all.substr(0, cut));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += "...";
    return CString::fromBytes(out);
}

void show_text_within(CGraphContext& gc, const CString& text, const CRectF& box) {
    const CRectF clip = gc.getClipRect();
    const float x0 = std::max(clip.x, box.x), y0 = std::max(clip.y, box.y);
    const float x1 = std::min(clip.x + clip.width, box.x + box.width);
    const float y1 = std::min(clip.y + clip.height, box.y + box.height);
    if (!(x1 > x0 && y1 > y0)) return;
    gc.setClipRect({x0, y0, x1 - x0, y1 - y0});
    show_text(gc, text);
    gc.setClipRect(clip);
}

float fit_font_size_to_width(CGraphContext& gc, const CString& text, float& size, float maximum, float minimum) {
    return fitText(gc, text, size, maximum, minimum, JumpRule::aboveMinimum);
}

float shrink_font_to_width(CGraphContext& gc, const CString& text, float& size, float maximum, float minimum) {
    return fitText(gc, text, size, maximum, minimum, JumpRule::always);
}

}  // namespace zozodi
