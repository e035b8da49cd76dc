#include "navcore/store2/status_words.h"

#include <utf8.h>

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

bool has_separator(std::string_view word) {
    for (auto it = word.begin(); it != word.end();)
        if (is_name_separator(utf8::next(it, word.end()))) return true;
    return false;
}

}  // namespace

std::size_t separated_status_abbreviation(std::string_view text, std::string_view& full) {
    for (const Status_word& s : street_status_words())
        for (const std::string& w : s.words) {
            if (!has_separator(w)) continue;
            // Cyrillic letters change case at the same byte length.
            if (text.size() < w.size() || std::string_view(lowercase_name(text.substr(0, w.size()))) != w) continue;
            std::size_t n = w.size();
            if (n < text.size() && text[n] == '.') ++n;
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

}  // namespace navcore
