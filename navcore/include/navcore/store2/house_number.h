#pragma once
// House numbers as people write them: "11 к1", "11к1", "11 корп. 1" and
// "11 корпус 1" are one house, so stored and asked numbers are compared in
// one normal form.
#include <string_view>

#include "navcore/engine_string.h"

namespace navcore {

// Lower case; blanks, dots and separators other than "/" and "-" dropped
// (so a comma before a building part is a blank); a leading number word
// ("д", "дом", "вл", "влд", "владение", "nr", "no") goes; the words
// "корпус", "корп", "к" become "к", "строение", "стр", "с" become "с", and
// "литера", "литер", "лит" go (the letter stays). "д. 1, к. 1" is "1к1".
// Invalid UTF-8 raises the UTF-8 library's exceptions.
String normalize_house_number(std::string_view text);

// Whether a word (lower case, without its dot) only says that a house
// number follows: "д", "дом", "вл", "влд", "владение", "nr", "no".
bool is_house_number_word(std::string_view word);

// Whether a stored number (normal form) answers an asked one (normal
// form): it begins with it, or it is a range "71-75" that holds it. `exact`
// tells whether the two are the same.
bool house_number_matches(std::string_view stored, std::string_view asked, bool& exact);

}  // namespace navcore
