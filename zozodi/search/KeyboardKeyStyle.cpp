/*
 * Holds the single key style, made on first use with the header's line widths, which
 * copy_theme_to_keyboard_key_style overwrites from the current theme; readers see the defaults
 * until that call.
 */
#include "zozodi/search/KeyboardKeyStyle.h"

#include "zozodi/framework/Theme.h"

namespace zozodi {

KeyboardKeyStyle& keyboard_key_style() {
    static KeyboardKeyStyle style;
    return style;
}

void copy_theme_to_keyboard_key_style() {
    KeyboardKeyStyle& s = keyboard_key_style();
    s.framePressed = theme_frame_color(true);
    s.frameNormal = theme_frame_color(false);
    s.textPressed = theme_text_color(true);
    s.textNormal = theme_text_color(false);
    s.fillNormal = theme_fill_color(false);
    s.linePressed = theme_line_width(true);
    s.lineNormal = theme_line_width(false);
}

}  // namespace zozodi
