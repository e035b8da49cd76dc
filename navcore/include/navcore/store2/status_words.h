#pragma once
// Status words of street names: a separate first or last word that says
// what kind of street it is ("улица", "пер."), with the texts a name class
// shows around the name. The map builder gives names their class by them;
// the search reads abbreviations that hold a separator ("б-р") as the full
// word. One list for both.
#include <string>
#include <string_view>
#include <vector>

namespace navcore {

struct Status_word {
    const char* name;                // the name class
    std::vector<std::string> words;  // as they are written in names, full word first
    const char* full;                // before the name, full and short
    const char* brief;
};

const std::vector<Status_word>& street_status_words();

// The status word whose abbreviation, written with a separator inside
// ("б-р", "пр-д"), begins `text` as a whole word (any letter case, a dot
// after it allowed): its length in bytes and the full word; 0 when none.
std::size_t separated_status_abbreviation(std::string_view text, std::string_view& full);

// The form in which two spellings of one street name are equal: lower
// case, ё as е, accents dropped (ß as ss), words separated by one space,
// status-word abbreviations as their full word ("ул." and "улица") and a
// German "…str." as "…strasse". "Zollstr." and "Zollstrasse", "rue des
// Orangers" and "Rue des Orangers" have one key. Invalid UTF-8 raises the
// UTF-8 library's exceptions.
std::string street_name_key(std::string_view name);

}  // namespace navcore
