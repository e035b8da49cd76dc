/*
 * Draws the About screen as a single drawer on its own root frame. The screen is a shaded backdrop
 * with a framed box holding the caption, one line for each line of `aboutText`, and a rounded OK
 * button. All sizes are fractions of the screen rectangle. `boxRect` and `okRect` are static, so a
 * tap can be tested against the same layout the drawer paints.
 */
#include "zozodi/device/CAboutBox.h"

#include <string>

#include "zozodi/device/AppShell.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAboutDrawer, CDrawer, "zozodi.drawer.about")
ZOZODI_REGISTER_CLASS(CAboutRoot, CRootFrame, "zozodi.frame.root.about")

namespace {

// One line of text centred in `width` from `x`, its baseline at `y`.
void centredLine(CGraphContext& gc, const std::string& line, float x, float width, float y, float size) {
    const CString text = CString::fromBytes(line);
    // The font shrinks until the line fits in 90% of the width. The returned used width then
    // centres the line: half of the leftover space goes on each side.
    const float used = shrink_font_to_width(gc, text, size, width * 0.9f, 1.0f);
    gc.setTextPosition(x + (width - used) * 0.5f, y);
    show_text(gc, text);
}

}  // namespace

CRectF CAboutDrawer::boxRect(const CRectF& rect) {
    // The box is the middle 70% of the screen: on a 100×100 rect it is at (15, 15), 70 wide and 70
    // high.
    return CRectF{rect.x + rect.width * 0.15f, rect.y + rect.height * 0.15f, rect.width * 0.7f, rect.height * 0.7f};
}

CRectF CAboutDrawer::okRect(const CRectF& rect) {
    const CRectF box = boxRect(rect);
    const float height = box.height * 0.2f;
    // The button is a fifth of the box high and three tenths wide, centred, with its bottom 0.3 of
    // its height above the box's bottom. In the 100×100 example it is 14 high and 21 wide, at x
    // 39.5 and y 66.8.
    return CRectF{box.x + box.width * 0.35f, box.y + box.height - height * 1.3f, box.width * 0.3f, height};
}

void CAboutDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const ColorF text = theme_text_color(false);
    const ColorF frame = theme_frame_color(false);
    const ColorF fill = theme_fill_color(false);
    // An even shade around the box, darker than the box for dark text and
    // lighter for light text, so that the box stands out.
    const float luminance = 0.3f * text.r + 0.59f * text.g + 0.11f * text.b;
    const float shade = luminance < 0.5f ? 0.55f : 0.25f;
    gc.setAntialias(false);
    gc.setFillColor(shade, shade, shade, 1.0f);
    gc.fillRect(rect);

    const CRectF box = boxRect(rect);
    gc.setAntialias(true);
    gc.setLineWidth(theme_line_width(false));
    setFill(gc, fill);
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    gc.beginPath();
    gc.addRect(box);
    gc.drawCurrentPath(kDrawFillStroke);

    const float size = box.height * 0.1f;
    setFill(gc, text);
    centredLine(gc, aboutCaption(), box.x, box.width, box.y + size * 1.6f, size);
    // The title, the version and what the program is, one line each.
    const std::string about = aboutText();
    float baseline = box.y + size * 3.4f;
    // `<=` lets a text that ends in a newline yield an empty last line. Each line moves the
    // baseline down by 1.3 font sizes.
    for (size_t start = 0; start <= about.size();) {
        size_t end = about.find('\n', start);
        if (end == std::string::npos) end = about.size();
        centredLine(gc, about.substr(start, end - start), box.x, box.width, baseline, size * 0.8f);
        baseline += size * 1.3f;
        start = end + 1;
    }

    const CRectF ok = okRect(rect);
    setFill(gc, fill);
    gc.beginPath();
    gc.addRoundedRect(ok, 0.2f, 0.5f);
    gc.drawCurrentPath(kDrawFillStroke);
    setFill(gc, text);
    // The baseline sits at the button's middle plus 0.35 of the font size, so the word looks
    // vertically centred.
    centredLine(gc, aboutButtonText(), ok.x, ok.width, ok.y + ok.height * 0.5f + size * 0.35f, size);
}

CAboutRoot::CAboutRoot() { setDrawer(CRefPtr<CDrawer>(new CAboutDrawer())); }

}  // namespace zozodi
