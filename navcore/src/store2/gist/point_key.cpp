/*
 * Point-key geometry used by the R-tree extension. Coordinates are either owned in a Key_buffer or
 * read from a stored key of packed 8-byte doubles, and the templates read both kinds through size
 * and at, so one routine serves each pairing. It gives Euclidean distance, equality between a
 * point and a degenerate rectangle, and a point's containment in a rectangle.
 */
#include "navcore/store2/gist/point_key.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace navcore {
namespace {

// The coordinates of a point key, owned or viewed in a stored entry.
struct Owned_point {
    const Key_buffer& key;
    // Size is the smaller of dims, with negatives as 0, and the value count, so at never reads
    // past the values.
    int size() const { return int(std::min<size_t>(size_t(std::max(key.dims, 0)), key.values.size())); }
    double at(int i) const { return key.values[size_t(i)]; }
};

struct Stored_point {
    const std::uint8_t* bytes;
    std::uint32_t length;
    // Trailing bytes short of a whole double are ignored: a 20-byte key has 2 coordinates.
    int size() const { return int(length / 8); }
    double at(int i) const {
        double d;
        std::memcpy(&d, bytes + 8 * i, sizeof d);  // packed: may be unaligned
        return d;
    }
};

int rect_dims(const Key_buffer& r) {
    // Rectangle values come in low/high pairs, so 5 values give at most 2 dimensions.
    return int(std::min<size_t>(size_t(std::max(r.dims, 0)), r.values.size() / 2));
}

template <class A, class B>
double distance(const A& a, const B& b) {
    const int n = a.size();
    // A second point with fewer coordinates is infinitely far; extra ones are ignored: (0,0) to
    // (3,4,9) gives 5.
    if (b.size() < n) return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        double d = a.at(i) - b.at(i);
        sum += d * d;
    }
    return std::sqrt(sum);
}

template <class P>
bool equals_rect(const P& p, const Key_buffer& r) {
    const int n = p.size();
    if (rect_dims(r) < n) return false;
    for (int i = 0; i < n; ++i) {
        double low = r.values[size_t(2 * i)], high = r.values[size_t(2 * i + 1)];
        // A rectangle equals the point only where each dimension has low equal to high equal to
        // the coordinate.
        if (low != high || low != p.at(i)) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Key_buffer> make_point_key(int n) {
    return Key_buffer::point(std::vector<double>(size_t(std::max(n, 0)), 0.0));
}

double point_key_distance(const Key_buffer& a, const Key_buffer& b) { return distance(Owned_point{a}, Owned_point{b}); }

bool point_equals_rect(const Key_buffer& p, const Key_buffer& r) { return equals_rect(Owned_point{p}, r); }

bool point_leaf_equal(const std::uint8_t* key, std::uint32_t klen, const Key_buffer& q) {
    Stored_point p{key, klen};
    Owned_point o{q};
    // The stored point must have exactly as many coordinates as the query, whose dims must also
    // match its value count.
    if (p.size() != o.size() || q.dims != o.size()) return false;
    for (int i = 0; i < p.size(); ++i)
        if (p.at(i) != o.at(i)) return false;
    return true;
}

bool point_leaf_equals_rect(const std::uint8_t* key, std::uint32_t klen, const Key_buffer& r) {
    return equals_rect(Stored_point{key, klen}, r);
}

bool point_leaf_in_rect(const std::uint8_t* key, std::uint32_t klen, const Key_buffer& r) {
    Stored_point p{key, klen};
    const int n = rect_dims(r);
    // Every query dimension must be backed by values and by a stored coordinate; extra stored
    // coordinates are ignored.
    if (r.dims > n || p.size() < n) return false;
    for (int i = 0; i < n; ++i) {
        double v = p.at(i);
        // Written as a negation so a NaN coordinate or bound fails.
        if (!(r.values[size_t(2 * i)] <= v && v <= r.values[size_t(2 * i + 1)])) return false;
    }
    return true;
}

double point_leaf_distance(const std::uint8_t* key, std::uint32_t klen, const Key_buffer& q) {
    return distance(Stored_point{key, klen}, Owned_point{q});
}

}  // namespace navcore
