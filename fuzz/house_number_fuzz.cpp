// Arbitrary text as a house number and as a street name: the normal form of
// house numbers, the match of two of them (ranges read as numbers), the
// street name key and the reading of hyphenated status words. Bad UTF-8 may
// raise the UTF-8 library's errors, but nothing may read out of bounds or
// overflow a range's numbers.
//
// Input: one byte n, then n bytes of a stored number, then the asked one.
#include <utf8.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "navcore/store2/house_number.h"
#include "navcore/store2/status_words.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace navcore;
    if (size < 1) return 0;
    const std::size_t n = std::min<std::size_t>(data[0], size - 1);
    const std::string_view stored(reinterpret_cast<const char*>(data + 1), n);
    const std::string_view asked(reinterpret_cast<const char*>(data + 1 + n), size - 1 - n);
    try {
        const String a = normalize_house_number(stored);
        const String b = normalize_house_number(asked);
        bool exact = false;
        const bool matches = house_number_matches(std::string_view(a), std::string_view(b), exact);
        if (exact && !matches) __builtin_trap();
        street_name_key(stored);
        std::string_view full;
        if (separated_status_abbreviation(asked, full) > asked.size()) __builtin_trap();
    } catch (const utf8::exception&) {
    }
    return 0;
}
