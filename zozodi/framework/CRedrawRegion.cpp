#include "zozodi/framework/CRedrawRegion.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace zozodi {

namespace {

// The far edge of a rectangle, kept within int32 so that a rectangle near the
// end of the coordinate range cannot wrap round.
int32_t farEdge(int32_t from, int32_t extent) {
    const int64_t edge = int64_t(from) + int64_t(extent);
    return int32_t(std::min<int64_t>(edge, std::numeric_limits<int32_t>::max()));
}

struct SpanRange {
    const int32_t* begin = nullptr;
    const int32_t* end = nullptr;
};

// Union of two ascending interval lists. A 2-bit mask tells which side is
// inside; an x is kept where the union starts (mask was 0) or ends (mask
// becomes 0), so touching intervals [a, b) and [b, c) become [a, c).
void mergeSpans(SpanRange a, SpanRange b, std::vector<int32_t>& out) {
    unsigned mask = 0;
    while (a.begin != a.end && b.begin != b.end) {
        const int32_t xa = *a.begin, xb = *b.begin;
        const int32_t x = std::min(xa, xb);
        const unsigned before = mask;
        if (xa == x) {
            mask ^= 1u;
            ++a.begin;
        }
        if (xb == x) {
            mask ^= 2u;
            ++b.begin;
        }
        if (before == 0 || mask == 0) out.push_back(x);
    }
    out.insert(out.end(), a.begin, a.end);
    out.insert(out.end(), b.begin, b.end);
}

}  // namespace

void CRedrawRegion::Bands::clear() {
    ys.clear();
    starts.clear();
    xs.clear();
}

void CRedrawRegion::Bands::appendBand(int32_t y, uint32_t xsStart) {
    if (starts.empty()) starts.push_back(xsStart);
    ys.push_back(y);
    starts.push_back(uint32_t(xs.size()));
}

void CRedrawRegion::set(int32_t x, int32_t y, int32_t w, int32_t h) {
    release();
    if (w <= 0 || h <= 0) return;
    const int32_t x2 = farEdge(x, w), y2 = farEdge(y, h);
    if (x2 <= x || y2 <= y) return;  // nothing left inside the coordinate range
    m_Record = new Record;
    unite(Bands{}, x, y, x2, y2, m_Record->bands);
}

void CRedrawRegion::add(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return;
    const int32_t x2 = farEdge(x, w), y2 = farEdge(y, h);
    if (x2 <= x || y2 <= y) return;
    makePrivate();
    Record& r = *m_Record;
    unite(r.bands, x, y, x2, y2, r.scratch);
    std::swap(r.bands, r.scratch);
}

void CRedrawRegion::assign(const CRedrawRegion& other) {
    if (&other == this || other.m_Record == m_Record) return;
    release();
    m_Record = other.m_Record;
    if (m_Record) ++m_Record->count;
}

void CRedrawRegion::release() {
    if (m_Record && --m_Record->count == 0) delete m_Record;
    m_Record = nullptr;
}

void CRedrawRegion::makePrivate() {
    if (!m_Record) {
        m_Record = new Record;
        return;
    }
    if (m_Record->count == 1) return;
    auto* copy = new Record;
    copy->bands = m_Record->bands;
    --m_Record->count;
    m_Record = copy;
}

// A sweep over the band tops of both regions: at each top, the intervals of
// the band of each side that covers it are merged. The rectangle is the two
// bands {y1: [x1, x2)} and {y2: empty}. Leading empty bands are never stored,
// so the first band always has intervals.
void CRedrawRegion::unite(const Bands& a, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Bands& out) {
    out.clear();
    const int32_t rectYs[2] = {y1, y2};
    const int32_t rectXs[2] = {x1, x2};
    size_t ia = 0, ib = 0;
    SpanRange curA, curB;
    while (ia < a.ys.size() || ib < 2) {
        int32_t y = std::numeric_limits<int32_t>::max();
        if (ia < a.ys.size()) y = a.ys[ia];
        if (ib < 2) y = std::min(y, rectYs[ib]);
        if (ia < a.ys.size() && a.ys[ia] == y) {
            curA = {a.xs.data() + a.starts[ia], a.xs.data() + a.starts[ia + 1]};
            ++ia;
        }
        if (ib < 2 && rectYs[ib] == y) {
            curB = ib == 0 ? SpanRange{rectXs, rectXs + 2} : SpanRange{};
            ++ib;
        }
        const uint32_t start = uint32_t(out.xs.size());
        mergeSpans(curA, curB, out.xs);
        if (out.xs.size() == start && out.ys.empty()) continue;
        out.appendBand(y, start);
    }
}

}  // namespace zozodi
