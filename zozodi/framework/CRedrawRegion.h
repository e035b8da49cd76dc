#pragma once
// CRedrawRegion: the part of the window that waits to be repainted, as the
// exact union of pixel rectangles. The region is a list of horizontal bands
// in ascending y; a band covers the rows from its y to the next band's y and
// holds ascending x-intervals [x1, x2). The last band covers nothing. So
// overlapping requests are painted once, and the rectangles come out top to
// bottom and left to right.
//
// A handle shares its record with the handles assigned from it; a change
// through a handle first gives it a private copy. A region has no lock: the
// window surface guards its pending region itself. Steady use allocates
// nothing: a record keeps the capacity of its buffers and builds each union
// into a second set that it swaps in.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zozodi {

class CRedrawRegion {
public:
    CRedrawRegion() = default;
    ~CRedrawRegion() { release(); }
    CRedrawRegion(const CRedrawRegion& other) { assign(other); }
    CRedrawRegion& operator=(const CRedrawRegion& other) {
        assign(other);
        return *this;
    }

    // The region becomes this one rectangle, or empty when w or h is not positive.
    void set(int32_t x, int32_t y, int32_t w, int32_t h);
    // Union with the rectangle; a rectangle with w or h not positive adds nothing.
    void add(int32_t x, int32_t y, int32_t w, int32_t h);
    // Shares the other handle's record.
    void assign(const CRedrawRegion& other);
    // The handle becomes empty.
    void release();
    bool isEmpty() const { return m_Record == nullptr; }

    // Calls fn(x1, y1, x2, y2) for each rectangle (x1 < x2, y1 < y2), top to
    // bottom and left to right within a band; a call that returns false ends
    // the enumeration.
    template <class Fn>
    void forEachRect(Fn&& fn) const {
        if (!m_Record) return;
        const Bands& b = m_Record->bands;
        for (size_t i = 0; i + 1 < b.ys.size(); ++i)
            for (uint32_t s = b.starts[i]; s + 1 < b.starts[i + 1]; s += 2)
                if (!fn(b.xs[s], b.ys[i], b.xs[s + 1], b.ys[i + 1])) return;
    }

    // Number of bands, for tests of the band structure.
    size_t bandCount() const { return m_Record ? m_Record->bands.ys.size() : 0; }

private:
    struct Bands {
        std::vector<int32_t> ys;       // band tops, strictly ascending
        std::vector<uint32_t> starts;  // band i's x values are xs[starts[i]] .. xs[starts[i + 1]]
        std::vector<int32_t> xs;
        void clear();
        void appendBand(int32_t y, uint32_t xsStart);
    };
    struct Record {
        int32_t count = 1;
        Bands bands;
        Bands scratch;  // the next union is built here, then swapped in
    };

    void makePrivate();
    static void unite(const Bands& a, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Bands& out);

    Record* m_Record = nullptr;
};

}  // namespace zozodi
