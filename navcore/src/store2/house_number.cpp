/*
 * Turns house number texts into a short lowercase form and compares a stored form with an asked
 * one. Normalization lowercases the text and walks it one code point at a time. Runs of letters
 * become words, a leading number word is dropped, and long part words shrink to short ones;
 * digits, '/' and '-' are copied, and any other separator only ends a word. Matching accepts a
 * prefix of the stored form, or a number inside a stored "first-last" range.
 */
#include "navcore/store2/house_number.h"

#include <utf8.h>

#include <string>

#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/keyword_index.h"

namespace navcore {
namespace {

bool is_digit(uint32_t c) { return c >= '0' && c <= '9'; }

// Words that say what the number after them is part of.
std::string_view part_word(std::string_view word) {
    // Part words map to their short forms, and the literal words map to nothing, so "5 литера а"
    // normalizes to "5а".
    static const std::pair<std::string_view, std::string_view> words[] = {
        {"корпус", "к"}, {"корп", "к"}, {"строение", "с"}, {"стр", "с"}, {"литера", ""}, {"литер", ""}, {"лит", ""},
    };
    for (const auto& [long_form, short_form] : words)
        if (word == long_form) return short_form;
    return word;
}

const std::string_view number_words[] = {"д", "дом", "вл", "влд", "владение", "nr", "no"};

// Digits only, not empty, at most nine of them.
bool small_number(std::string_view s, unsigned long& value) {
    // Nine digits at most keep the value below 10^9, so it cannot overflow an unsigned long.
    if (s.empty() || s.size() > 9) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + unsigned(c - '0');
    }
    return true;
}

}  // namespace

bool is_house_number_word(std::string_view word) {
    for (std::string_view w : number_words)
        if (word == w) return true;
    return false;
}

String normalize_house_number(std::string_view text) {
    const String lowered = lowercase_name(text);
    const std::string_view t(lowered);
    std::string out, word, dropped;
    auto end_word = [&]() {
        // "д. 5", "вл.4", "Nr. 5": the word before the number only says
        // that a number follows.
        if (out.empty() && is_house_number_word(word)) dropped += word;
        else out += part_word(word);
        word.clear();
    };
    // Trace of "д. 5 корп. 2": at the dot, "д" goes to dropped because out is still empty; then
    // '5' is copied, "корп" becomes "к", and '2' is copied, which gives "5к2".
    for (auto it = t.begin(); it != t.end();) {
        const auto at = it;
        const uint32_t c = utf8::next(it, t.end());
        // Slash and dash are kept because they split numbers such as "12/3" and ranges such as
        // "12-20".
        if (c == '/' || c == '-') {
            end_word();
            out += char(c);
        } else if (c == '.' || is_name_separator(c)) {
            end_word();
        } else if (is_digit(c)) {
            end_word();
            out += char(c);
        } else {
            word.append(at, it);
        }
    }
    end_word();
    // A number word alone is all there is to compare.
    return String(out.empty() ? dropped : out);
}

bool house_number_matches(std::string_view stored, std::string_view asked, bool& exact) {
    exact = stored == asked;
    // A prefix match is enough: asked "5" matches stored "5к2", and it also matches "51".
    if (stored.substr(0, asked.size()) == asked) return true;
    const std::size_t dash = stored.find('-');
    unsigned long first = 0, last = 0, number = 0;
    // Example: stored "12-20" and asked "15" give first 12 and last 20, so 15 matches. first <
    // last is required, which means "20-12" and "5-5" are not ranges.
    return dash != std::string_view::npos && small_number(stored.substr(0, dash), first) &&
           small_number(stored.substr(dash + 1), last) && first < last && small_number(asked, number) &&
           first <= number && number <= last;
}

}  // namespace navcore
