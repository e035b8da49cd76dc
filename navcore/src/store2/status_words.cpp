/*
 * Street status words and street name keys. The table is built once; the first spelling in each
 * entry serves as the full word. separated_status_abbreviation matches spellings that contain a
 * separator at the start of a text, which word splitting alone would break apart. street_name_key
 * lowercases and folds the name, splits it on separators, turns status spellings into their full
 * word, removes accents from Latin letters and lengthens a "str" ending.
 */
#include "navcore/store2/status_words.h"

#include <utf8.h>

#include <iterator>

#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/keyword_index.h"

namespace navcore {

const std::vector<Status_word>& street_status_words() {
    static const std::vector<Status_word> words = {
        {"street", {"улица", "Улица", "ул.", "ул"}, "улица", "ул."},
        {"lane", {"переулок", "Переулок", "пер.", "пер"}, "переулок", "пер."},
        {"avenue", {"проспект", "Проспект", "пр-т", "просп."}, "проспект", "пр-т"},
        {"square", {"площадь", "Площадь", "пл."}, "площадь", "пл."},
        {"boulevard", {"бульвар", "Бульвар", "б-р"}, "бульвар", "б-р"},
        {"highway", {"шоссе", "Шоссе", "ш."}, "шоссе", "ш."},
        {"embankment", {"набережная", "Набережная", "наб."}, "набережная", "наб."},
        {"passage", {"проезд", "Проезд", "пр-д"}, "проезд", "пр-д"},
        {"dead end", {"тупик", "Тупик", "туп."}, "тупик", "туп."},
        {"alley", {"аллея", "Аллея"}, "аллея", "ал."},
    };
    return words;
}

namespace {

// Decodes UTF-8 code point by code point, so a multi-byte letter is never taken for a separator.
bool has_separator(std::string_view word) {
    for (auto it = word.begin(); it != word.end();)
        if (is_name_separator(utf8::next(it, word.end()))) return true;
    return false;
}

}  // namespace

std::size_t separated_status_abbreviation(std::string_view text, std::string_view& full) {
    for (const Status_word& s : street_status_words())
        for (const std::string& w : s.words) {
            // Only spellings that contain a separator are tried here; the rest are handled per
            // word in word_key.
            if (!has_separator(w)) continue;
            // Cyrillic letters change case at the same byte length.
            if (text.size() < w.size() || std::string_view(lowercase_name(text.substr(0, w.size()))) != w) continue;
            std::size_t n = w.size();
            // One dot after the match is consumed with it.
            if (n < text.size() && text[n] == '.') ++n;
            // The match must end the text or be followed by a separator, so it is never the prefix
            // of a longer word.
            if (n < text.size()) {
                std::string_view rest = text.substr(n);
                auto it = rest.begin();
                if (!is_name_separator(utf8::next(it, rest.end()))) continue;
            }
            full = s.words.front();
            return n;
        }
    return 0;
}

namespace {

// Latin letters with accents (U+00E0 to U+017F, after lowering) without
// them; '?' keeps the letter.
void append_unaccented(std::string& out, uint32_t c) {
    // Code points in the range index bases from 0xE0. A '?' entry, or a code point outside the
    // range, appends the code point unchanged as UTF-8; 0xDF is tested first and becomes "ss".
    static constexpr std::string_view bases = "aaaaaa?ceeeeiiii?nooooo?ouuuuy?y" "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii??jjkk?llllllllllnnnnnn???oooooo??rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzz?";
    const char b = c >= 0xE0 && c < 0x180 ? bases[c - 0xE0] : '?';
    if (c == 0xDF) out += "ss";
    else if (b != '?') out += b;
    else utf8::append(char32_t(c), std::back_inserter(out));
}

// A word's key: an abbreviated status word as its full word, "…str" as
// "…strasse".
std::string word_key(std::string word) {
    while (!word.empty() && word.back() == '.') word.pop_back();
    // Each spelling is lowercased and stripped of trailing dots before it is compared, so the
    // abbreviation with or without its dot gives the same key.
    for (const Status_word& s : street_status_words())
        for (const std::string& w : s.words) {
            std::string plain = std::string(lowercase_name(w));
            while (!plain.empty() && plain.back() == '.') plain.pop_back();
            if (plain == word) return std::string(lowercase_name(s.words.front()));
        }
    // Example: "hauptstr" becomes "hauptstrasse"; the word "str" alone becomes "strasse".
    if (word.size() >= 3 && word.compare(word.size() - 3, 3, "str") == 0) return word + "asse";
    return word;
}

}  // namespace

std::string street_name_key(std::string_view name) {
    // Lowercasing comes before the status match, which compares against lowercased text.
    const String lowered = fold_letter_io(std::string_view(lowercase_name(name)));
    const std::string_view t(lowered);
    std::string key, word;
    auto end_word = [&]() {
        if (word.empty()) return;
        if (!key.empty()) key += ' ';
        key += word_key(std::move(word));
        word.clear();
    };
    for (auto it = t.begin(); it != t.end();) {
        const auto at = it;
        if (word.empty()) {
            std::string_view full;
            // Separated spellings are matched only at the start of a word.
            if (const std::size_t n = separated_status_abbreviation(t.substr(size_t(at - t.begin())), full)) {
                word = std::string(full);
                end_word();
                // Only the match is skipped; a separator after it ends nothing, because the word
                // is already empty.
                it += std::ptrdiff_t(n);
                continue;
            }
        }
        const uint32_t c = utf8::next(it, t.end());
        // Runs of separators yield no empty words, since end_word ignores an empty word.
        if (is_name_separator(c)) end_word();
        else append_unaccented(word, c);
    }
    end_word();
    return key;
}

}  // namespace navcore
