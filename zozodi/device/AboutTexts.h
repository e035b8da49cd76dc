#pragma once
// The About words in the current language, one source for the shell's own
// box and the application's About dialog: the caption, the product's
// title, its version, the build's date, what it is, and the box's button.
#include <string>

namespace zozodi {

std::string aboutCaption();
std::string aboutTitle();
// The engine's version text ("major.minor build B (platform)").
std::string aboutVersion();
// The day this file was compiled, as dd.mm.yyyy.
std::string aboutBuildDate();
// Title, "Version" and the version, and what it is; one line each.
std::string aboutText();
std::string aboutButtonText();

}  // namespace zozodi
