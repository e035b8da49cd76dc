/*
 * icon_cache_entry finds or makes the entry for a banner id. icon_cache_layer fixes the entry's
 * size at the first target with area, then makes its layer and renders it. render_maneuver_icon
 * clears the layer and picks the drawing from the id's characters. Ids starting "IDB" get a disc
 * with an arrow turned by the degrees from the thirteenth character on. Others get a plate and a
 * glyph or ring, matched from the fifth character on, using outlines in fractions of a square
 * frame that can be mirrored left to right.
 */
#include "zozodi/mapscreen/ManeuverIcons.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <numbers>

#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/PositionPointer.h"
#include "zozodi/mapscreen/WidgetText.h"

namespace zozodi {
namespace {

// One command of a glyph outline in fractions of the glyph frame: 'M' move,
// 'L' line, 'C' cubic (two control points, then the end), 'Z' close.
struct GlyphOp {
    // Any op other than 'M', 'L' or 'C' closes the path in addGlyph.
    char op;
    // Only as many values as the op needs are read: two for 'M' and 'L', six for 'C', none for
    // 'Z'.
    float v[6];
};
using Glyph = std::initializer_list<GlyphOp>;

const Glyph kLeftUTurn = {
    {'M', {0.811f, 0.821f}}, {'L', {0.811f, 0.38f}},  {'C', {0.811f, 0, 0.23f, 0, 0.23f, 0.38f}},
    {'L', {0.13f, 0.35f}},   {'L', {0.286f, 0.77f}},  {'L', {0.442f, 0.35f}},
    {'L', {0.342f, 0.38f}},  {'C', {0.342f, 0.12f, 0.7f, 0.12f, 0.7f, 0.38f}},
    {'L', {0.7f, 0.821f}},   {'Z', {}},
};
const Glyph kRightUTurn = {
    {'M', {0.23f, 0.821f}},  {'L', {0.23f, 0.38f}},    {'C', {0.23f, 0, 0.811f, 0, 0.811f, 0.38f}},
    {'L', {0.911f, 0.35f}},  {'L', {0.7555f, 0.77f}},  {'L', {0.6f, 0.35f}},
    {'L', {0.7f, 0.38f}},    {'C', {0.7f, 0.12f, 0.342f, 0.12f, 0.342f, 0.38f}},
    {'L', {0.342f, 0.821f}}, {'Z', {}},
};
const Glyph kRightTurn = {
    {'M', {0.064f, 0.9f}},  {'C', {0.064f, 0.33f, 0.127f, 0.3f, 0.49f, 0.3f}},
    {'L', {0.46f, 0.19f}},  {'L', {0.937f, 0.38f}},
    {'L', {0.46f, 0.556f}}, {'L', {0.49f, 0.43f}},
    {'C', {0.24f, 0.43f, 0.2f, 0.46f, 0.2f, 0.9f}}, {'Z', {}},
};
const Glyph kBearRight = {
    {'M', {0.064f, 0.9f}},   {'C', {0.064f, 0.667f, 0.092f, 0.632f, 0.161f, 0.586f}},
    {'L', {0.586f, 0.333f}}, {'L', {0.517f, 0.276f}},
    {'L', {0.931f, 0.195f}}, {'L', {0.69f, 0.54f}},
    {'L', {0.655f, 0.425f}}, {'L', {0.287f, 0.655f}},
    {'C', {0.241f, 0.678f, 0.2f, 0.736f, 0.2f, 0.9f}}, {'Z', {}},
};
// Three arrows chasing each other round the circle, as one path.
const Glyph kRoundabout = {
    {'M', {0.251f, 0.286f}}, {'C', {0.36f, 0.162f, 0.465f, 0.13f, 0.625f, 0.193f}},
    {'L', {0.65f, 0.15f}},   {'L', {0.792f, 0.383f}},
    {'L', {0.524f, 0.3f}},   {'L', {0.575f, 0.259f}},
    {'C', {0.468f, 0.227f, 0.395f, 0.248f, 0.325f, 0.334f}}, {'Z', {}},
    {'M', {0.843f, 0.431f}}, {'C', {0.868f, 0.593f, 0.837f, 0.672f, 0.712f, 0.768f}},
    {'L', {0.742f, 0.815f}}, {'L', {0.466f, 0.806f}},
    {'L', {0.668f, 0.628f}}, {'L', {0.678f, 0.695f}},
    {'C', {0.766f, 0.636f, 0.795f, 0.554f, 0.763f, 0.448f}}, {'Z', {}},
    {'M', {0.407f, 0.825f}}, {'C', {0.275f, 0.79f, 0.216f, 0.736f, 0.192f, 0.578f}},
    {'L', {0.136f, 0.593f}}, {'L', {0.263f, 0.345f}},
    {'L', {0.334f, 0.606f}}, {'L', {0.271f, 0.59f}},
    {'C', {0.286f, 0.687f, 0.337f, 0.731f, 0.433f, 0.753f}}, {'Z', {}},
};

// The to-route arrow, pointing up before it is turned.
constexpr CPointF kToRouteArrow[] = {{0.536f, 0.93f}, {0.536f, 0.519f}, {0.634f, 0.552f}, {0.492f, 0.115f},
                                     {0.35f, 0.552f},  {0.432f, 0.519f}, {0.432f, 0.93f}};
constexpr CPointF kToRouteArrowCentre{0.492f, 0.519f};

// Whether the id's characters from `from` (code points) are `text`; with
// `whole`, also whether the id ends there.
bool charsAre(const CString& id, size_t from, const char* text, bool whole = false) {
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n; ++i)
        if (id.charAt(from + i) != uint32_t(static_cast<unsigned char>(text[i]))) return false;
    // Without `whole` a prefix is enough; with it, "BAN_TURN_90MNS" fails "TURN_90" from 4, since
    // its length is 14 and not 4 + 7.
    return !whole || id.length() == from + n;
}

// Each name must run from character 4 to the id's very end, after a four-character prefix such as
// "BAN_".
bool restIsOneOf(const CString& id, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (charsAre(id, 4, name, true)) return true;
    return false;
}

CRectF shrunk(const CRectF& r, float by) { return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by}; }

void addGlyph(CGraphContext& gc, const Glyph& glyph, const CRectF& frame, bool mirrored) {
    // Mirroring maps a fraction f to 1 - f before scaling: with frame x 0 and width 100, 0.064
    // lands at 93.6 instead of 6.4. y is never mirrored.
    auto x = [&](float f) { return frame.x + (mirrored ? 1 - f : f) * frame.width; };
    auto y = [&](float f) { return frame.y + f * frame.height; };
    for (const GlyphOp& o : glyph) {
        switch (o.op) {
        case 'M':
            gc.moveTo(x(o.v[0]), y(o.v[1]));
            break;
        case 'L':
            gc.lineTo(x(o.v[0]), y(o.v[1]));
            break;
        case 'C':
            gc.curveTo(x(o.v[0]), y(o.v[1]), x(o.v[2]), y(o.v[3]), x(o.v[4]), y(o.v[5]));
            break;
        default:
            gc.closePath();
            break;
        }
    }
}

void drawGlyph(CGraphContext& gc, const Glyph& glyph, const CRectF& frame, bool mirrored) {
    gc.beginPath();
    addGlyph(gc, glyph, frame, mirrored);
    gc.drawCurrentPath(kDrawFillStroke);
}

// A circle with a character in it: the via point's number or the finish.
void drawRing(CGraphContext& gc, const CRectF& frame, const CString& text) {
    // The ring is inset by a fifth of the frame's width on each side, leaving 60% of it: a 50-wide
    // frame gives a 30-wide ring drawn with a 2.1 line.
    const CRectF ring = shrunk(frame, 0.2f * frame.width);
    gc.setLineWidth(0.07f * ring.width);
    gc.beginPath();
    gc.addEllipse(ring);
    gc.drawCurrentPath(kDrawStroke);
    // The text is measured at 70% of the ring's height and centred horizontally by that width. Its
    // vertical position is fixed at 0.72 of the ring's height.
    const float width = measure_widget_text(gc, text, 0.7f * ring.height);
    draw_widget_text(gc, text, ring.x + (ring.width - width) / 2, ring.y + 0.72f * ring.height);
}

void renderToRoute(CGraphContext& gc, const CString& id, const CRectF& rect) {
    // The disc takes 80% of the centred square and is drawn for any id. The arrow follows only
    // when "TOROUTE" sits at 4 and the id has a character at index 12.
    CRectF disc = centred_square(rect);
    disc = shrunk(disc, 0.1f * disc.width);
    set_fill(gc, adjusted_color({0.1f, 0.1f, 1.0f, 0.9f}));
    set_stroke(gc, adjusted_color({1.0f, 1.0f, 0.0f, 0.9f}));
    gc.setLineWidth(theme_line_width(true));
    gc.beginPath();
    gc.addEllipse(disc);
    gc.drawCurrentPath(kDrawFillStroke);
    if (!charsAre(id, 4, "TOROUTE") || id.length() < 13) return;

    const ColorF yellow = adjusted_color({1.0f, 1.0f, 0.0f, 0.9f});
    set_fill(gc, yellow);
    set_stroke(gc, yellow);
    gc.setLineWidth(theme_line_width(false));
    // Whole degrees; a number beyond an int still turns by its remainder of
    // a full turn (strtol stops at its limits where atoi is undefined).
    const long degrees = std::strtol(id.substr(12).c_str(), nullptr, 10) % 360;
    // The remainder keeps its sign, so "IDB_TOROUTE_450" turns by 90 degrees (pi/2) and
    // "IDB_TOROUTE_-90" by -90 degrees.
    const float angle = float(double(degrees) * std::numbers::pi / 180.0);
    const CPointF centre{disc.x + kToRouteArrowCentre.x * disc.width, disc.y + kToRouteArrowCentre.y * disc.height};
    gc.beginPath();
    bool first = true;
    for (const CPointF& p : kToRouteArrow) {
        CPointF turned;
        rotate_point(turned, {disc.x + p.x * disc.width, disc.y + p.y * disc.height}, angle, centre);
        if (first)
            gc.moveTo(turned.x, turned.y);
        else
            gc.lineTo(turned.x, turned.y);
        first = false;
    }
    gc.closePath();
    gc.drawCurrentPath(kDrawFillStroke);
}

void renderBanner(CGraphContext& gc, const IconCacheEntry& entry) {
    const CString& id = entry.bannerId;
    const CRectF& rect = entry.rect;
    // Without noBackground the rounded plate is filled first, so the white glyph lies on it.
    if (!entry.noBackground) {
        set_fill(gc, adjusted_color({0.1f, 0.1f, 1.0f, 1.0f}));
        set_stroke(gc, adjusted_color({1, 1, 1, 1}));
        gc.setLineWidth(theme_line_width(false));
        gc.beginPath();
        gc.addRoundedRect(rect, 0.15f, 0.3f);
        gc.drawCurrentPath(kDrawFill);
    }
    const CRectF frame = centred_square({rect.x, rect.y + 0.2f * rect.height, rect.width, 0.8f * rect.height});
    set_fill(gc, adjusted_color({1, 1, 1, 0.9f}));
    set_stroke(gc, adjusted_color({1, 1, 1, 0.9f}));
    gc.setLineWidth(theme_line_width(false));

    // The tests run in order and the first match wins; an id that matches none leaves only the
    // plate.
    if (charsAre(id, 4, "UTURN")) {
        drawGlyph(gc, charsAre(id, 10, "LEFT") ? kLeftUTurn : kRightUTurn, frame, false);
    } else if (charsAre(id, 4, "ROUND")) {
        const bool left = charsAre(id, 10, "LEFT");
        drawGlyph(gc, kRoundabout, frame, !left);
        // The exit digit follows "ROUND_LEFT_" at 15 or "ROUND_RIGHT_" at 16. A zero code point or
        // '0' there draws no number.
        const uint32_t exit = id.charAt(left ? 15 : 16);
        if (exit != 0 && exit != '0') {
            gc.setFontSize("Tahoma", 0.37f * frame.height);
            draw_widget_text(gc, CString(char32_t(exit)), frame.x + 0.42f * frame.width, frame.y + 0.63f * frame.height);
        }
    } else if (charsAre(id, 4, "MIDDLE")) {
        // The via point's character at 11, after "MIDDLE_", goes in the ring. A zero there draws
        // nothing, not even the ring.
        if (const uint32_t via = id.charAt(11)) drawRing(gc, frame, CString(char32_t(via)));
    } else if (charsAre(id, 4, "FINISH")) {
        drawRing(gc, frame, CString("F"));
    } else if (restIsOneOf(id, {"TURN_90", "TURN_45", "EXIT_RIGHT_STEEP"})) {
        // Turns of 90 and 45 degrees and the steep exits share the right-turn glyph; the MNS and
        // LEFT names below draw it mirrored.
        drawGlyph(gc, kRightTurn, frame, false);
    } else if (restIsOneOf(id, {"TURN_90MNS", "TURN_45MNS", "EXIT_LEFT_STEEP"})) {
        drawGlyph(gc, kRightTurn, frame, true);
    } else if (restIsOneOf(id, {"TURN_135", "BIFURCATION_RIGHT", "EXIT_RIGHT", "KEEP_RIGHT", "ENTRANCE_RIGHT"})) {
        drawGlyph(gc, kBearRight, frame, false);
    } else if (restIsOneOf(id, {"TURN_135MNS", "BIFURCATION_LEFT", "EXIT_LEFT", "KEEP_LEFT", "ENTRANCE_LEFT"})) {
        drawGlyph(gc, kBearRight, frame, true);
    }
}

}  // namespace

// A found entry is returned unchanged, so noBackground counts only at the first request for an id.
// References into the std::map stay valid as later ids are added.
IconCacheEntry& icon_cache_entry(ManeuverIconCache& cache, const CString& bannerId, bool noBackground) {
    auto found = cache.find(bannerId);
    if (found != cache.end()) return found->second;
    IconCacheEntry entry;
    entry.bannerId = bannerId;
    entry.noBackground = noBackground;
    return cache.emplace(bannerId, std::move(entry)).first->second;
}

CRefPtr<CGraphLayer> icon_cache_layer(IconCacheEntry& entry, CGraphContext& gc, const CRectF& target, bool force) {
    // The size is fixed by the first target with positive width and height; later targets of other
    // sizes reuse it.
    if (entry.rect.width == 0 || entry.rect.height == 0) {
        // A target without area fixes no size: a later one still can.
        if (!(target.width > 0 && target.height > 0)) return nullptr;
        entry.rect = {0, 0, target.width, target.height};
    }
    if (!entry.layer) {
        entry.layer = gc.createLayer({entry.rect.width, entry.rect.height}, true);
        if (!entry.layer) return nullptr;
        render_maneuver_icon(entry);
    } else if (force) {
        render_maneuver_icon(entry);
    }
    return entry.layer;
}

CRefPtr<CGraphLayer> get_maneuver_icon(ManeuverIconCache& cache, const CString& bannerId, CGraphContext& gc,
                                       const CRectF& target, bool noBackground, bool force) {
    return icon_cache_layer(icon_cache_entry(cache, bannerId, noBackground), gc, target, force);
}

void render_maneuver_icon(IconCacheEntry& entry) {
    if (!entry.layer) return;
    CRefPtr<CGraphContext> gc = entry.layer->getGraphContext();
    if (!gc) return;
    // A new layer's pixels are undefined, and translucent shapes drawn over
    // an earlier rendering would blend the old scheme's colours into the new.
    gc->clear();
    // Clearing comes before this return, so an empty id leaves a cleared layer.
    if (entry.bannerId.empty()) return;
    gc->setAntialias(true);
    // Ids starting "IDB" take the to-route drawing; every other id goes to renderBanner, whatever
    // its prefix.
    if (charsAre(entry.bannerId, 0, "IDB"))
        renderToRoute(*gc, entry.bannerId, entry.rect);
    else
        renderBanner(*gc, entry);
}

}  // namespace zozodi
