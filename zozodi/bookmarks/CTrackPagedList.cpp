/*
 * Lays out and paints a page of up to kRowsPerPage tracks, starting at the paged list's page start
 * and following next() links. Every other row gets a faint fill. A frame marks the selected row in
 * the text colour, or a recording track in red; the selected colour wins when both apply. Each row
 * shows a colour swatch and the fitted name, with the length and duration texts side by side
 * below. The km and metre unit texts are taken in the constructor and released in the destructor.
 */
#include "zozodi/bookmarks/CTrackPagedList.h"

#include <algorithm>
#include <cmath>

#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {
namespace {

constexpr const char* kFace = "Tahoma";

bool meets(const CRectF& a, const CRectF& b) {
    // Strict overlap on both axes: rectangles that only touch at an edge do not meet.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

void showAt(CGraphContext& gc, const CString& text, float x, float y) {
    gc.setTextPosition(x, y);
    gc.showText(text.c_str(), text.byteSize() - 1);
}

}  // namespace

CTrackPagedList::CTrackPagedList() {
    setRowCount(kRowsPerPage);
    m_Pages.setPageSize(kRowsPerPage);
    make_text_id(m_Km, "T_ID_KM_SHORT");
    make_text_id(m_Metres, "T_ID_METER_SHORT");
}

CTrackPagedList::~CTrackPagedList() {
    release_text_id(m_Km);
    release_text_id(m_Metres);
}

int32_t CTrackPagedList::rowAt(CPointF point) const {
    // Also catches a NaN height, so the division below never runs on zero or NaN.
    if (!(rowHeight() > 0)) return -1;
    return int32_t((point.y - getRect().y) / rowHeight());
}

CRefPtr<CTrack> CTrackPagedList::nodeAtRow(int32_t row) const {
    CRefPtr<CTrack> track = pageStart();
    // An out-of-page row gives the page start, not null; the walk stops early at a null next.
    if (row < 0 || row >= kRowsPerPage) return track;
    for (int32_t i = 0; i < row && track; ++i) track = track->next();
    return track;
}

CString CTrackPagedList::lengthText(double metres, const CString& km, const CString& m) {
    // Whole metres, truncated; the field's own range.
    const double clamped = metres > 0 ? std::min(metres, 4294967295.0) : 0.0;
    const auto u = static_cast<uint32_t>(clamped);
    CString text;
    // From 1000 m on it splits: 12345.7 m truncates to 12345 and reads 12 km 345 m, while 999.9 m
    // reads 999 m.
    if (clamped >= 1000.0)
        text.format("%u %s %u %s", u / 1000, km.c_str(), u - 1000 * (u / 1000), m.c_str());
    else
        text.format("%u %s", u, m.c_str());
    return text;
}

CString CTrackPagedList::durationText(int64_t seconds) {
    // The recorded time as a date after 1970-01-01 00:00:00: its day field
    // counts whole days from 1.
    const CDateTime d = CDateTime::fromUnixTime(seconds > 0 ? seconds : 0);
    CString text;
    // 3725 s gives day 1 and prints 01:02:05; 90000 s gives day 2 and prints 01 01:00:00.
    if (d.day <= 1)
        text.format("%02d:%02d:%02d", int(d.hour), int(d.minute), int(d.second));
    else
        text.format("%02d %02d:%02d:%02d", int(d.day) - 1, int(d.hour), int(d.minute), int(d.second));
    return text;
}

void CTrackPagedList::drawTracks(CGraphContext& gc) const {
    const CRectF clip = gc.getClipRect();
    // When nothing of the list lies in the clip, the whole page is skipped.
    if (!meets(getRect(), clip)) return;
    const ColorF c = theme_text_color(false);
    const float t = theme_line_width(true);
    CRectF row = rowRect(0);
    CRefPtr<CTrack> track = pageStart();
    for (int32_t i = 0; i < kRowsPerPage && track; ++i) {
        if (meets(row, clip)) {
            if (i % 2 == 0) {
                gc.setFillColor(c.r, c.g, c.b, 0.15f);
                gc.fillRect(row);
            }
            const CRectF inset{row.x + t, row.y + t, row.width - 2 * t, row.height - 2 * t};
            const bool recording = track->recording();
            if (i == m_Selected || recording) {
                if (i == m_Selected)
                    gc.setStrokeColor(c.r, c.g, c.b, 1.0f);
                else
                    gc.setStrokeColor(1.0f, 0.0f, 0.0f, 1.0f);
                gc.setLineWidth(t);
                gc.beginPath();
                gc.addRoundedRect(inset, 0.1f, 0.3f);
                gc.drawCurrentPath(kDrawStroke);
            }
            drawTrackRow(row, *track, gc);
        }
        // Rows advance even when they are outside the clip, so each later row lands in its place.
        row.y += rowHeight();
        track = track->next();
    }
}

void CTrackPagedList::drawTrackRow(const CRectF& R, const CTrack& track, CGraphContext& gc) const {
    const float h = R.height;
    const float m = margin();
    // One copy, under the track's lock: a fix arriving meanwhile never
    // tears the row.
    const CTrackInfo info = track.info();
    gc.setFillColor(info.colour.red, info.colour.green, info.colour.blue, info.colour.alpha);
    gc.setStrokeColor(1.0f, 1.0f, 1.0f, 1.0f);
    gc.setLineWidth(theme_line_width(false));
    const CRectF swatch{R.x + 0.3f * h, R.y + 0.3f * h, 0.4f * h, 0.4f * h};
    gc.fillRect(swatch);
    gc.strokeRect(swatch);

    const ColorF c = theme_text_color(false);
    gc.setFillColor(c.r, c.g, c.b, 1.0f);
    const float xn = R.x + h;
    gc.setFontSize(kFace, 0.45f * h);
    // The name's baseline sits at mid-row, one row height in past the swatch, and the name is
    // fitted to the width left.
    showAt(gc, fit_text_to_width(info.name, gc, R.x + R.width - xn), xn, R.y + 0.5f * h);

    gc.setFontSize(kFace, 0.3f * h);
    const float y2 = R.y + h - m;
    const CString length = lengthText(info.length, resolve_text_id(m_Km), resolve_text_id(m_Metres));
    showAt(gc, length, xn, y2);
    const float lengthWidth = gc.getTextWidth(length.c_str(), length.byteSize() - 1);
    // The duration starts after the length's measured width plus three margins.
    showAt(gc, durationText(info.durationSeconds), xn + lengthWidth + 3 * m, y2);
}

}  // namespace zozodi
