/*
 * Implements a reference-counted, copy-on-write UTF-8 string. Each non-empty value owns a heap
 * block of a 16-byte Header (reference count, code-point count, capacity, bytes used) followed
 * directly by the NUL-terminated text; m_text points at the text, and header() steps back one
 * Header to reach it. Copies share the block, and modifiers write in place only when the count is
 * 1 and the capacity holds the result; otherwise they build a new block and release the old one.
 * All empty strings point at one static block that is never counted or freed.
 */
#include "zozodi/base/CString.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>
#include <vector>

#include <utf8.h>

#include "navcore/heap.h"
#include "navcore/utf8.h"
#include "platform/log.h"
#include "platform/text_case.h"

namespace zozodi {

using navcore::utf8_decode_next;
using navcore::utf8_decode_prev;
using navcore::utf8_encode;
using navcore::utf8_is_continuation;
using navcore::utf8_sequence_length;

struct CString::Header {
    std::atomic<uint32_t> refs;
    uint32_t chars;     // code points, NUL not counted
    uint32_t capacity;  // bytes for text, NUL included
    uint32_t used;      // bytes of text, NUL included

    // The text starts right after the header, which the static asserts in emptyHeader require to
    // be exactly 16 bytes.
    char* text() noexcept { return reinterpret_cast<char*>(this + 1); }
};

static_assert(sizeof(std::atomic<uint32_t>) == 4);

namespace {

constexpr size_t header_bytes = 16;
// Keeps header plus capacity within uint32_t, so capacity and used fit their 32-bit fields.
constexpr size_t max_capacity = std::numeric_limits<uint32_t>::max() - header_bytes;
constexpr size_t format_buffer = 4096;

// Checks that the first bytes of `p` (of `len`, no NUL among them) are whole
// UTF-8 sequences, taking characters while their bytes stay below `limit`.
// False for a byte that is not a lead byte, a missing continuation byte or a
// NUL inside the range.
bool measure(const unsigned char* p, size_t len, size_t limit, size_t& bytes, size_t& chars) {
    size_t total = 0, count = 0;
    while (total < len) {
        size_t seq = utf8_sequence_length(p[total]);
        if (seq == 0 || p[total] == 0) return false;
        // The limit counts the NUL: with limit 4 and text "abcdef", 'd' would end at byte 4,
        // leaving no room for a terminator, so the loop stops with 3 bytes and 3 characters.
        if (limit != CString::npos && total + seq >= limit) break;
        if (total + seq > len) return false;
        for (size_t i = 1; i < seq; ++i)
            if (!utf8_is_continuation(p[total + i])) return false;
        total += seq;
        ++count;
    }
    bytes = total;
    chars = count;
    return true;
}

void log_construction_failure(const std::exception& e) {
    platform::log_printf("CString::CString(): std::exception (%s)", e.what());
}

// Counts code points as bytes that are not continuation bytes, which is exact for text that
// measure has accepted.
size_t count_chars(const char* p, size_t bytes) {
    size_t n = 0;
    for (size_t i = 0; i < bytes; ++i)
        if (!utf8_is_continuation(static_cast<unsigned char>(p[i]))) ++n;
    return n;
}

}  // namespace

// ---- buffers -------------------------------------------------------------

CString::Header* CString::emptyHeader() noexcept {
    // Never counted and never freed: every thread touches it, so keeping it
    // out of the reference counting also keeps its cache line quiet.
    struct Block {
        Header header;
        char text[4];
    };
    static_assert(sizeof(Header) == header_bytes);
    static_assert(offsetof(Block, text) == header_bytes);
    static constinit Block block{{1, 0, 1, 1}, {0, 0, 0, 0}};
    return &block.header;
}

CString::Header* CString::allocate(size_t capacity) {
    // The noexcept constructors catch this length_error and log it, leaving the string empty.
    if (capacity == 0 || capacity > max_capacity) throw std::length_error("CString: text too long");
    void* raw = navcore_new_impl(header_bytes + capacity);
    auto* h = new (raw) Header{{1}, 0, static_cast<uint32_t>(capacity), 1};
    // Zero-filling keeps the text NUL-terminated and everything past used zero; used starts at 1
    // for the lone NUL.
    std::memset(h->text(), 0, capacity);
    return h;
}

CString::Header* CString::header() const noexcept {
    return reinterpret_cast<Header*>(m_text) - 1;
}

CString::CString(Header* adopted) noexcept : m_text(adopted->text()) {}

void CString::release() noexcept {
    Header* h = header();
    if (h == emptyHeader()) return;
    // Only the thread that drops the last reference frees the block; acq_rel orders the other
    // owners' earlier accesses before the free.
    if (h->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        h->~Header();
        navcore_delete_impl(h);
    }
}

// Builds an exact buffer with capacity bytes + 1; callers pass counts they already know to be
// valid, so nothing is measured again.
CString CString::fromValidated(const char* text, size_t bytes, size_t chars) {
    if (bytes == 0) return CString();
    Header* h = allocate(bytes + 1);
    std::memcpy(h->text(), text, bytes);
    h->used = static_cast<uint32_t>(bytes + 1);
    h->chars = static_cast<uint32_t>(chars);
    return CString(h);
}

// ---- construction --------------------------------------------------------

CString::CString() noexcept : m_text(emptyHeader()->text()) {}

CString::CString(const char* utf8, size_t limit) noexcept
    : CString(reinterpret_cast<const unsigned char*>(utf8), limit) {}

CString::CString(const unsigned char* utf8, size_t limit) noexcept : CString() {
    if (!utf8 || limit == 0) return;
    try {
        size_t bytes = 0, chars = 0;
        // Text that is not whole UTF-8 leaves the string empty rather than storing part of it.
        if (!measure(utf8, std::strlen(reinterpret_cast<const char*>(utf8)), limit, bytes, chars)) return;
        if (limit == npos) {
            *this = fromValidated(reinterpret_cast<const char*>(utf8), bytes, chars);
            return;
        }
        // With a limit, the capacity is exactly limit bytes even when the text is shorter, so
        // later appends up to that size can happen in place.
        Header* h = allocate(limit);
        std::memcpy(h->text(), utf8, bytes);
        h->used = static_cast<uint32_t>(bytes + 1);
        h->chars = static_cast<uint32_t>(chars);
        *this = CString(h);
    } catch (const std::exception& e) {
        log_construction_failure(e);
    }
}

CString::CString(const char16_t* utf16, size_t limit) noexcept : CString() {
    if (!utf16 || limit == 0) return;
    try {
        const char16_t* end = utf16;
        while (*end) ++end;
        std::string utf8;
        // utf16to8 throws on a broken surrogate pair, which the catch below logs. The limit then
        // counts UTF-8 bytes, not UTF-16 units.
        utf8::utf16to8(utf16, end, std::back_inserter(utf8));
        CString converted(utf8.c_str(), limit);
        *this = std::move(converted);
    } catch (const std::exception& e) {
        log_construction_failure(e);
    }
}

CString::CString(char32_t cp) noexcept : CString() {
    if (cp == 0) return;
    char buf[4];
    size_t n = utf8_encode(cp, buf);
    // A code point that utf8_encode rejects is stored as U+FFFD.
    if (n == 0) n = utf8_encode(0xFFFD, buf);
    try {
        *this = fromValidated(buf, n, 1);
    } catch (const std::exception& e) {
        log_construction_failure(e);
    }
}

CString CString::fromBytes(std::string_view utf8) noexcept {
    try {
        size_t bytes = 0, chars = 0;
        // A NUL inside the view makes measure fail, so such bytes give an empty string.
        if (!measure(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), npos, bytes, chars))
            return CString();
        return fromValidated(utf8.data(), bytes, chars);
    } catch (const std::exception& e) {
        log_construction_failure(e);
        return CString();
    }
}

CString::CString(const CString& other) noexcept : m_text(other.m_text) {
    Header* h = header();
    // A relaxed increment suffices because the source already holds a reference, so the block
    // cannot be freed in between.
    if (h != emptyHeader()) h->refs.fetch_add(1, std::memory_order_relaxed);
}

CString::CString(CString&& other) noexcept : m_text(other.m_text) {
    // The moved-from string points at the static empty block, so its destructor releases nothing.
    other.m_text = emptyHeader()->text();
}

CString::~CString() { release(); }

CString& CString::operator=(const CString& other) noexcept {
    if (m_text == other.m_text) return *this;
    Header* h = other.header();
    // The new reference is counted before the old one is dropped.
    if (h != emptyHeader()) h->refs.fetch_add(1, std::memory_order_relaxed);
    release();
    m_text = other.m_text;
    return *this;
}

CString& CString::operator=(CString&& other) noexcept {
    if (this != &other) {
        release();
        m_text = other.m_text;
        other.m_text = emptyHeader()->text();
    }
    return *this;
}

CString& CString::operator=(const char* utf8) { return *this = CString(utf8); }
CString& CString::operator=(const char16_t* utf16) { return *this = CString(utf16); }

// ---- queries -------------------------------------------------------------

size_t CString::length() const noexcept { return header()->chars; }
// Includes the NUL: "ab" gives 3.
size_t CString::byteSize() const noexcept { return header()->used; }
size_t CString::capacity() const noexcept { return header()->capacity; }

// Walks sequence by sequence from the start, so the cost grows with charIndex; an index past the
// end stops at the end of the text.
size_t CString::byteOffset(size_t charIndex) const noexcept {
    const char* p = m_text;
    const char* end = endPtr();
    for (size_t i = 0; i < charIndex && p < end; ++i)
        p += utf8_sequence_length(static_cast<unsigned char>(*p));
    return static_cast<size_t>(p - m_text);
}

uint32_t CString::charAt(size_t index) const noexcept {
    if (index >= length()) return 0;
    const char* p = m_text + byteOffset(index);
    return utf8_decode_next(p);
}

size_t CString::find(const CString& other, size_t start) const noexcept {
    size_t count = length(), otherCount = other.length();
    // An empty needle, a start at or past the end, or a needle that cannot fit after start all
    // give npos.
    if (otherCount == 0 || start >= count || otherCount > count || start > count - otherCount)
        return npos;
    size_t from = byteOffset(start);
    size_t pos = view().find(other.view(), from);
    if (pos == std::string_view::npos) return npos;
    // Converts the byte hit back to a character index. For "äbc" searching "c" from 1:
    // byteOffset(1) is 2, the byte hit is 3, one character lies between, and the result is 2.
    return start + count_chars(m_text + from, pos - from);
}

size_t CString::findChar(uint32_t cp) const noexcept {
    char buf[4];
    // Zero or a code point that cannot be encoded has no byte form to search for.
    size_t n = cp ? utf8_encode(cp, buf) : 0;
    if (n == 0) return npos;
    size_t pos = view().find(std::string_view(buf, n));
    if (pos == std::string_view::npos) return npos;
    return count_chars(m_text, pos);
}

size_t CString::reverseFind(uint32_t cp) const noexcept {
    size_t index = length();
    const char* p = endPtr();
    while (p > m_text) {
        --index;
        // Scans backward from the end, so this finds the last occurrence; index drops by one per
        // decoded character.
        if (utf8_decode_prev(p) == cp) return index;
    }
    return npos;
}

size_t CString::reverseFind(uint32_t cp, size_t end) const noexcept {
    if (end == npos) return npos;
    // Searches only the characters before end; an end past the length is clamped.
    size_t index = std::min(end, length());
    const char* p = m_text + byteOffset(index);
    while (p > m_text) {
        --index;
        if (utf8_decode_prev(p) == cp) return index;
    }
    return npos;
}

CString CString::substr(size_t index) const { return substr(index, npos); }

CString CString::substr(size_t index, size_t count) const {
    size_t total = length();
    if (index >= total) return CString();
    count = std::min(count, total - index);
    // The whole string is returned as a shared copy with no new buffer.
    if (index == 0 && count == total) return *this;
    size_t from = byteOffset(index);
    const char* p = m_text + from;
    const char* end = endPtr();
    for (size_t i = 0; i < count && p < end; ++i) p += utf8_sequence_length(static_cast<unsigned char>(*p));
    return fromValidated(m_text + from, static_cast<size_t>(p - m_text) - from, count);
}

CString CString::operator+(const CString& right) const {
    // When one side is empty, the other side is returned sharing its buffer.
    if (right.empty()) return *this;
    if (empty()) return right;
    CString result;
    result.assignConcat(view(), length(), right.view(), right.length());
    return result;
}

CString CString::operator+(const char* right) const { return *this + CString(right); }

CString operator+(const char* left, const CString& right) { return CString(left) + right; }

std::ostream& operator<<(std::ostream& out, const CString& s) { return out << s.view(); }

bool CString::operator==(const CString& other) const noexcept {
    if (m_text == other.m_text) return true;
    // byteSize includes the NUL, so equal sizes and equal bytes mean equal text.
    return byteSize() == other.byteSize() && std::memcmp(m_text, other.m_text, byteSize()) == 0;
}

bool CString::operator==(const char* other) const noexcept {
    return std::strcmp(m_text, other ? other : "") == 0;
}

bool CString::operator<(const CString& other) const noexcept {
    // Comparing up to the shorter byteSize takes in its NUL, so a prefix sorts first: "ab" against
    // "abc" differs at the NUL.
    int c = std::memcmp(m_text, other.m_text, std::min(byteSize(), other.byteSize()));
    if (c != 0) return c < 0;
    return length() < other.length();
}

size_t CString::toWide(char16_t* out, size_t units) const noexcept {
    size_t written = 0;
    const char* p = m_text;
    while (*p) {
        uint32_t cp = utf8_decode_next(p);
        if (cp < 0x10000) {
            // A code point that does not fit is dropped whole, so the output never ends in half a
            // surrogate pair.
            if (written + 1 > units) break;
            out[written++] = static_cast<char16_t>(cp);
        } else {
            if (written + 2 > units) break;
            // 0xD7C0 is 0xD800 minus the 0x10000 offset shifted right by 10: U+1F600 gives 0xD7C0
            // + 0x7D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            out[written++] = static_cast<char16_t>(0xD7C0 + (cp >> 10));
            out[written++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
    }
    // The NUL is written only when there is room and is not counted in the result.
    if (written < units) out[written] = 0;
    return written;
}

std::u16string CString::toWide() const {
    // byteSize counts the NUL and every code point takes at least one byte, so the buffer always
    // holds the result plus a terminator.
    std::u16string out(byteSize() * 2, u'\0');
    out.resize(toWide(out.data(), out.size()));
    return out;
}

// ---- modifiers -----------------------------------------------------------

void CString::assignConcat(std::string_view a, size_t aChars, std::string_view b, size_t bChars) {
    // The new block is filled before release() because a or b may be views of this string's own
    // text, as operator+= passes view().
    size_t bytes = a.size() + b.size();
    if (bytes == 0) {
        clear();
        return;
    }
    Header* h = allocate(bytes + 1);
    std::memcpy(h->text(), a.data(), a.size());
    std::memcpy(h->text() + a.size(), b.data(), b.size());
    h->used = static_cast<uint32_t>(bytes + 1);
    h->chars = static_cast<uint32_t>(aChars + bChars);
    release();
    m_text = h->text();
}

// Shared by insert, erase and setAt: text[0, at) + insert + text[at +
// removedBytes, end). In place when this string owns its buffer and the
// capacity holds the result, otherwise into a new exact buffer.
void CString::splice(size_t at, size_t removedBytes, size_t removedChars, std::string_view insert,
                     size_t insertChars) {
    Header* h = header();
    size_t used = h->used;
    size_t newUsed = used - removedBytes + insert.size();
    size_t newChars = h->chars - removedChars + insertChars;
    size_t tail = used - at - removedBytes;  // NUL included
    // A shared block is never written, since other strings still read it.
    if (h != emptyHeader() && h->refs.load(std::memory_order_acquire) == 1 && h->capacity >= newUsed) {
        // The tail moves first, so the inserted bytes do not overwrite text that has not been
        // moved yet.
        std::memmove(m_text + at + insert.size(), m_text + at + removedBytes, tail);
        if (!insert.empty()) std::memcpy(m_text + at, insert.data(), insert.size());
        // Zeroes bytes freed by a shrink, so everything past used stays zero.
        if (newUsed < used) std::memset(m_text + newUsed, 0, used - newUsed);
        h->used = static_cast<uint32_t>(newUsed);
        h->chars = static_cast<uint32_t>(newChars);
        return;
    }
    // A used count of 1 means only the NUL is left, so the string returns to the static empty
    // block instead of allocating.
    if (newUsed == 1) {
        clear();
        return;
    }
    Header* n = allocate(newUsed);
    std::memcpy(n->text(), m_text, at);
    if (!insert.empty()) std::memcpy(n->text() + at, insert.data(), insert.size());
    std::memcpy(n->text() + at + insert.size(), m_text + at + removedBytes, tail);
    n->used = static_cast<uint32_t>(newUsed);
    n->chars = static_cast<uint32_t>(newChars);
    release();
    m_text = n->text();
}

void CString::clear() noexcept {
    if (header() == emptyHeader()) return;
    release();
    m_text = emptyHeader()->text();
}

CString& CString::operator+=(const CString& other) {
    if (other.empty()) return *this;
    Header* h = header();
    size_t otherUsed = other.byteSize(), otherChars = other.length();
    // The two NULs become one: "ab" (used 3) plus "cd" (used 3) needs a capacity of 5.
    if (h != emptyHeader() && h->refs.load(std::memory_order_acquire) == 1 &&
        h->capacity >= h->used + otherUsed - 1) {
        // memmove: a self-append reads from the bytes it writes after.
        std::memmove(m_text + h->used - 1, other.m_text, otherUsed);
        h->used += static_cast<uint32_t>(otherUsed - 1);
        h->chars += static_cast<uint32_t>(otherChars);
        return *this;
    }
    assignConcat(view(), length(), other.view(), otherChars);
    return *this;
}

CString& CString::operator+=(const char* utf8) { return *this += CString(utf8); }

void CString::appendChar(uint32_t cp) { *this += CString(static_cast<char32_t>(cp)); }

void CString::insert(size_t index, const CString& other) {
    // Does nothing for a self-insert, an index at or past the end, or an empty other, so adding at
    // the end goes through +=.
    if (other.m_text == m_text || index >= length() || other.empty()) return;
    splice(byteOffset(index), 0, 0, other.view(), other.length());
}

void CString::erase(size_t first, size_t last) {
    last = std::min(last, length());
    if (first >= last) return;
    size_t from = byteOffset(first);
    size_t to = byteOffset(last);
    splice(from, to - from, last - first, {}, 0);
}

void CString::setAt(size_t index, uint32_t cp) {
    if (index >= length()) return;
    // A cp of 0 gives an empty ch, so setAt with 0 removes that character; an unencodable cp
    // becomes U+FFFD.
    CString ch(static_cast<char32_t>(cp));
    size_t at = byteOffset(index);
    size_t oldBytes = utf8_sequence_length(static_cast<unsigned char>(m_text[at]));
    splice(at, oldBytes, 1, ch.view(), ch.length());
}

void CString::replace(uint32_t from, uint32_t to) {
    // When from is absent, the string keeps its shared buffer without being rebuilt.
    if (findChar(from) == npos) return;
    char encodedTo[4];
    size_t toBytes = to ? utf8_encode(to, encodedTo) : 0;
    if (to && toBytes == 0) toBytes = utf8_encode(0xFFFD, encodedTo);
    std::string out;
    out.reserve(byteSize());
    size_t chars = 0;
    const char* p = m_text;
    while (*p) {
        const char* start = p;
        uint32_t cp = utf8_decode_next(p);
        if (cp == from) {
            // Replacing by 0 removes: the text stays NUL-terminated.
            if (toBytes) {
                out.append(encodedTo, toBytes);
                ++chars;
            }
        } else {
            out.append(start, p);
            ++chars;
        }
    }
    *this = fromValidated(out.data(), out.size(), chars);
}

void CString::trimLeft(uint32_t cp) {
    size_t count = length();
    size_t run = 0;
    const char* p = m_text;
    while (run + 1 < count && utf8_decode_next(p) == cp) ++run;
    // At least one character always stays: trimming 'a' from "aaa" stops with run 2 and leaves
    // "a".
    erase(0, run);
}

void CString::trimRight(uint32_t cp) {
    size_t count = length();
    size_t run = 0;
    const char* p = endPtr();
    while (run + 1 < count && utf8_decode_prev(p) == cp) ++run;
    // Like trimLeft, this leaves at least one character.
    erase(count - run, count);
}

CString& CString::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vformat(fmt, args);
    va_end(args);
    return *this;
}

CString& CString::vformat(const char* fmt, va_list args) {
    char buf[format_buffer];
    va_list copy;
    // A va_list can be read only once, so each vsnprintf pass gets its own copy and args stays
    // usable for the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    if (n < 0) {
        clear();
    } else if (static_cast<size_t>(n) < sizeof buf) {
        *this = CString(buf);
    } else {
        // n excludes the NUL, so n + 1 bytes hold the whole text on the second pass.
        std::vector<char> big(static_cast<size_t>(n) + 1);
        va_copy(copy, args);
        std::vsnprintf(big.data(), big.size(), fmt, copy);
        va_end(copy);
        *this = CString(big.data());
    }
    return *this;
}

CString& CString::formatWide(const wchar_t* fmt, ...) {
    // vswprintf does not report the length it needed, so the buffer grows
    // until the text fits (bounded: nobody formats a megabyte of screen text).
    constexpr size_t max_units = size_t(1) << 20;
    std::vector<wchar_t> buf(format_buffer);
    int n = -1;
    for (;;) {
        va_list args;
        va_start(args, fmt);
        n = std::vswprintf(buf.data(), buf.size(), fmt, args);
        va_end(args);
        // The buffer goes through 4096, 16384, 65536, 262144 and 1048576 units, then gives up with
        // n still negative.
        if (n >= 0 || buf.size() >= max_units) break;
        buf.resize(buf.size() * 4);
    }
    if (n < 0) {
        clear();
        return *this;
    }
    try {
        std::string utf8;
        // Each wchar_t unit is converted as a UTF-32 code point; an invalid one throws, and the
        // catch clears the string.
        utf8::utf32to8(buf.data(), buf.data() + n, std::back_inserter(utf8));
        *this = CString(utf8.c_str());
    } catch (const utf8::exception& e) {
        log_construction_failure(e);
        clear();
    }
    return *this;
}

void CString::caseMap(uint32_t (*map)(uint32_t)) {
    std::string out;
    size_t chars = 0;
    bool changed = false;
    const char* p = m_text;
    while (*p) {
        const char* start = p;
        uint32_t cp = utf8_decode_next(p);
        uint32_t mapped = map(cp);
        if (mapped == cp) {
            out.append(start, p);
        } else {
            char buf[4];
            out.append(buf, utf8_encode(mapped, buf));
            changed = true;
        }
        ++chars;
    }
    // An unchanged string keeps its shared buffer, and no new block is allocated.
    if (changed) *this = fromValidated(out.data(), out.size(), chars);
}

void CString::makeLower() { caseMap(platform::to_lower); }
void CString::makeUpper() { caseMap(platform::to_upper); }

}  // namespace zozodi
