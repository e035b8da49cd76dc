#pragma once
// Choosing the interface language: switching to it and storing it.
#include <cstdint>

namespace zozodi {

// Whether the first-run language page is to be shown: true while the main
// settings were never stored; otherwise the stored language is made current
// and the answer is false.
bool show_first_run_languages();
// Makes the language current (an index outside the list is ignored).
void language_select(int32_t index);
// Stores the language in the main settings; an index outside the list is
// not stored.
void language_store(int32_t index);

}  // namespace zozodi
