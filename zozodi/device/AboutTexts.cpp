/*
 * Reads the About texts by text id and from the engine's version. `aboutText` joins the title, the
 * version line and the description with newlines, and the drawn About box splits them back into
 * lines.
 */
#include "zozodi/device/AboutTexts.h"

#include <cstdio>
#include <cstring>

#include "navcore/version.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

namespace {

// Looks up one text by its id. The result is copied into a `std::string` before the temporary id
// is released, so the returned text does not depend on the id.
std::string languageText(const char* textId) {
    TextId id = nullptr;
    make_text_id(id, textId);
    const std::string text = text_id_string(id).str();
    release_text_id(id);
    return text;
}

}  // namespace

std::string aboutCaption() { return languageText("T_ID_ABOUT"); }

std::string aboutTitle() { return languageText("T_ID_WAYFINDORIX"); }

std::string aboutVersion() { return navcore_version_text().c_str(); }

std::string aboutBuildDate() {
    // __DATE__ reads "Mmm dd yyyy", the day padded with a blank.
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__;
    const char* found = std::strstr(months, std::string(date, 3).c_str());
    // Each month name takes three characters, so the offset of the match gives the month: "Mar"
    // sits at offset 6, and 6 / 3 + 1 = 3. An unknown name gives 0.
    const int month = found ? int(found - months) / 3 + 1 : 0;
    int day = 0, year = 0;
    // `%d` skips the padding blank before the day. If parsing fails, the day or year stays 0.
    std::sscanf(date + 4, "%d %d", &day, &year);
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
    return text;
}

std::string aboutText() {
    return aboutTitle() + "\n" + languageText("T_ID_VERSION") + " " + aboutVersion() + "\n" +
           languageText("T_ID_ABOUT_TEXT");
}

std::string aboutButtonText() { return languageText("T_ID_OK"); }

}  // namespace zozodi
