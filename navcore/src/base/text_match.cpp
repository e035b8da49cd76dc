#include "navcore/text_match.h"

namespace navcore {
namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <bool Nocase>
bool wildcard(std::string_view text, std::string_view pattern) {
    if (pattern == "*") return true;
    auto same = [](char p, char t) {
        if (p == '?') return t != '.';
        return Nocase ? ascii_upper(p) == ascii_upper(t) : p == t;
    };
    // Greedy with one backtrack point: the last star. Each star only ever
    // needs to swallow more of the text, so this finds a match whenever one
    // exists, in linear passes per star.
    size_t t = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && same(pattern[p], text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Reads a byte, with the end of the view acting like the terminating NUL.
struct Cursor {
    std::string_view s;
    size_t i = 0;
    char at(size_t k = 0) const { return i + k < s.size() ? s[i + k] : '\0'; }
};

// Runs that start with '0': digit by digit from the left; a run that ends
// first sorts first.
int compare_left(Cursor& a, Cursor& b) {
    for (;; ++a.i, ++b.i) {
        bool da = is_digit(a.at()), db = is_digit(b.at());
        if (!da && !db) return 0;
        if (!da) return -1;
        if (!db) return 1;
        if (a.at() != b.at()) return static_cast<unsigned char>(a.at()) < static_cast<unsigned char>(b.at()) ? -1 : 1;
    }
}

// Other runs: the longer run is the greater number; at equal length the
// first differing digit decides.
int compare_right(Cursor& a, Cursor& b) {
    int bias = 0;
    for (;; ++a.i, ++b.i) {
        bool da = is_digit(a.at()), db = is_digit(b.at());
        if (!da && !db) return bias;
        if (!da) return -1;
        if (!db) return 1;
        if (bias == 0 && a.at() != b.at()) bias = a.at() < b.at() ? -1 : 1;
    }
}

}  // namespace

bool wildcard_match(std::string_view text, std::string_view pattern) { return wildcard<false>(text, pattern); }

bool wildcard_match_nocase(std::string_view text, std::string_view pattern) {
    return wildcard<true>(text, pattern);
}

int natural_compare(std::string_view a_text, std::string_view b_text, bool fold_case) {
    Cursor a{a_text}, b{b_text};
    for (;;) {
        while (a.at() == ' ') ++a.i;
        while (b.at() == ' ') ++b.i;
        char ca = a.at(), cb = b.at();
        if (is_digit(ca) && is_digit(cb)) {
            int result = (ca == '0' || cb == '0') ? compare_left(a, b) : compare_right(a, b);
            if (result != 0) return result;
            continue;  // equal runs: both cursors are past them
        }
        if (ca == '\0' && cb == '\0') return 0;
        if (fold_case) {
            ca = ascii_upper(ca);
            cb = ascii_upper(cb);
        }
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
        ++a.i;
        ++b.i;
    }
}

}  // namespace navcore
