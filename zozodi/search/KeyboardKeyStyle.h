#pragma once
// The on-screen keyboard's key look as the theme gave it at start-up:
// frame and text colours normal and pressed, the normal fill and the line
// widths. The start-up copies the theme into it once the colours are known.
#include "zozodi/framework/BrightnessRule.h"

namespace zozodi {

struct KeyboardKeyStyle {
    ColorF framePressed, frameNormal;
    ColorF textPressed, textNormal;
    ColorF fillNormal;
    float linePressed = 0.5f, lineNormal = 0.15f;
};

// The program's style ("MainThread" and start-up).
KeyboardKeyStyle& keyboard_key_style();
// Takes the current theme's colours and widths.
void copy_theme_to_keyboard_key_style();

}  // namespace zozodi
