// Arbitrary bytes through the string's constructors and modifiers: no read
// outside a buffer, and the header always describes the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "navcore/utf8.h"
#include "zozodi/base/CPath.h"

namespace {

// Recounts the text by hand: strlen gives the bytes and each non-continuation byte starts one
// character, so "é" (two bytes) must report byteSize 3, length 1, and a capacity of at least 3.
void check(const zozodi::CString& s) {
    size_t bytes = std::strlen(s.c_str());
    size_t chars = 0;
    for (size_t i = 0; i < bytes; ++i)
        if (!navcore::utf8_is_continuation(static_cast<unsigned char>(s.c_str()[i]))) ++chars;
    if (bytes + 1 != s.byteSize() || chars != s.length() || s.capacity() < s.byteSize()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // A first byte of 0xFF means no limit (npos); any other value, 0 to 254, caps the
    // constructor's copy.
    size_t limit = data[0] == 0xFF ? zozodi::CString::npos : data[0];
    // Spreads code points up to 0xFF * 0x1234 = 0x1221CC, past the Unicode maximum 0x10FFFF.
    uint32_t cp = data[1] * 0x1234u;
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    zozodi::CString s(text.c_str(), limit);
    check(s);
    zozodi::CPath p(text.c_str());
    check(p);
    // Byte pairs become UTF-16 units; an odd last byte is dropped, and the first zero unit ends
    // the text.
    std::u16string wide(text.size() / 2, u'\0');
    std::memcpy(wide.data(), text.data(), wide.size() * 2);
    zozodi::CString w(wide.c_str());
    check(w);

    zozodi::CString t = s;
    t += p;
    // Positions come from the selector bytes, small enough that some fall inside the text and some
    // past it.
    t.insert(data[1] % 8, w);
    t.setAt(data[0] % 5, cp);
    t.erase(data[1] % 3, data[0] % 7);
    t.replace('/', cp);
    t.trimLeft(cp);
    t.trimRight('a');
    t.makeUpper();
    t.makeLower();
    check(t);
    check(t.substr(data[1] % 4, data[0] % 9));
    (void)t.find(s, data[1] % 3);
    (void)t.reverseFind(cp, data[0]);
    (void)p.getExtension();
    p.append(s);
    p.setFileName(w);
    check(p);
    char16_t out[8];
    (void)t.toWide(out, data[1] % 9);
    return 0;
}
