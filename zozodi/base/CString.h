#pragma once
// The application's string: one pointer to NUL-terminated UTF-8 text in a
// shared, reference-counted buffer from the engine heap. Right in front of
// the text lies a 16-byte header (reference count, code-point count,
// capacity, used bytes including the NUL), so copies are one counter
// increment and length queries are free.
//
// Every modifier first makes the buffer its own (copy on write) and then
// allocates exactly what the result needs; code that builds long strings
// reserves first with the limit constructor: CString("", 256).
//
// The reference count is atomic: strings are handed between threads.
// UTF-16 (char16_t) appears only at the boundary to UTF-16 data.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <functional>
#include <iosfwd>

namespace zozodi {

class CString {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // The shared empty string.
    CString() noexcept;
    // NUL-terminated UTF-8; null gives the empty string. `limit` is a buffer
    // size in bytes: at most limit - 1 bytes of whole characters are kept and
    // the buffer gets exactly `limit` bytes, so CString("", n) reserves n.
    // Malformed UTF-8 within the part taken gives the empty string.
    CString(const char* utf8, size_t limit = npos) noexcept;
    CString(const unsigned char* utf8, size_t limit = npos) noexcept;
    // NUL-terminated UTF-16; `limit` bounds the UTF-8 bytes as above. An
    // unpaired surrogate gives the empty string and a log line.
    CString(const char16_t* utf16, size_t limit = npos) noexcept;
    // One character. Code point 0 gives the empty string and a code point
    // above U+10FFFF gives U+FFFD, so that the text stays NUL-terminated UTF-8.
    explicit CString(char32_t cp) noexcept;
    // Bytes that need not be NUL-terminated (validated like the C-string form).
    static CString fromBytes(std::string_view utf8) noexcept;

    CString(const CString& other) noexcept;
    CString(CString&& other) noexcept;
    ~CString();
    CString& operator=(const CString& other) noexcept;
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const char* utf8);
    CString& operator=(const char16_t* utf16);

    // Queries.
    size_t length() const noexcept;    // code points
    size_t byteSize() const noexcept;  // text bytes plus the NUL
    size_t capacity() const noexcept;  // bytes the buffer holds, NUL included
    bool empty() const noexcept { return *m_text == '\0'; }
    const char* c_str() const noexcept { return m_text; }
    const char* endPtr() const noexcept { return m_text + byteSize() - 1; }
    std::string_view view() const noexcept { return {m_text, byteSize() - 1}; }
    std::string str() const { return std::string(view()); }
    // Code point at a character index; 0 when out of range.
    uint32_t charAt(size_t index) const noexcept;
    // Character index of the first occurrence at or after `start`, or npos.
    size_t find(const CString& other, size_t start = 0) const noexcept;
    size_t findChar(uint32_t cp) const noexcept;
    // Character index of the last occurrence, or npos.
    size_t reverseFind(uint32_t cp) const noexcept;
    // The same among the characters before `end` (clamped to the length);
    // npos as `end` gives npos.
    size_t reverseFind(uint32_t cp, size_t end) const noexcept;
    CString substr(size_t index) const;
    CString substr(size_t index, size_t count) const;
    CString operator+(const CString& right) const;
    CString operator+(const char* right) const;
    bool operator==(const CString& other) const noexcept;
    bool operator!=(const CString& other) const noexcept { return !(*this == other); }
    bool operator==(const char* other) const noexcept;
    bool operator!=(const char* other) const noexcept { return !(*this == other); }
    // Byte-wise order over the used bytes (NUL included, so a proper prefix
    // sorts first), ties broken by the character counts.
    bool operator<(const CString& other) const noexcept;
    // Writes the text as UTF-16 into `out` of `units` units. A character is
    // written only when all its units fit; the terminating 0 only when a unit
    // is left after the text. Returns the units written, terminator excluded.
    size_t toWide(char16_t* out, size_t units) const noexcept;
    std::u16string toWide() const;

    // Modifiers. On out-of-memory they throw and the string keeps its text.
    void clear() noexcept;
    CString& operator+=(const CString& other);
    CString& operator+=(const char* utf8);
    void appendChar(uint32_t cp);
    // Inserts before a character index; nothing when the index is not below
    // the length (never appends) or when `other` shares this buffer.
    void insert(size_t index, const CString& other);
    // Removes the characters [first, last); `last` is clamped to the length.
    void erase(size_t first, size_t last = npos);
    void setAt(size_t index, uint32_t cp);
    void replace(uint32_t from, uint32_t to);
    // Remove a leading / trailing run of `cp`; a string made only of `cp`
    // keeps one.
    void trimLeft(uint32_t cp);
    void trimRight(uint32_t cp);
    // printf-style formatting (UTF-8 format and arguments). The whole text is
    // kept, however long.
    CString& format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    CString& vformat(const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));
    // Wide printf-style formatting; wchar_t is UTF-32 here ("%ls" for wide
    // strings, "%s" for narrow ones, as the C library defines them).
    CString& formatWide(const wchar_t* fmt, ...);
    void makeLower();
    void makeUpper();

private:
    struct Header;
    explicit CString(Header* adopted) noexcept;
    Header* header() const noexcept;
    static Header* allocate(size_t capacity);
    static Header* emptyHeader() noexcept;
    static CString fromValidated(const char* text, size_t bytes, size_t chars);
    void release() noexcept;
    // Replaces the buffer by a new exact one holding `a` then `b`.
    void assignConcat(std::string_view a, size_t aChars, std::string_view b, size_t bChars);
    void splice(size_t at, size_t removedBytes, size_t removedChars, std::string_view insert,
                size_t insertChars);
    size_t byteOffset(size_t charIndex) const noexcept;
    void caseMap(uint32_t (*map)(uint32_t));

    char* m_text;
};

CString operator+(const char* left, const CString& right);

// Writes the UTF-8 text (test failure messages, diagnostics).
std::ostream& operator<<(std::ostream& out, const CString& s);

}  // namespace zozodi

template <>
struct std::hash<zozodi::CString> {
    size_t operator()(const zozodi::CString& s) const noexcept { return std::hash<std::string_view>()(s.view()); }
};
