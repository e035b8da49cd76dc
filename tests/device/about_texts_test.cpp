// The About box's words come from the language files, in the language the
// user chose, and carry the project's version.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "navcore/version.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/framework/CStrResMgr.h"

namespace {

using namespace zozodi;

// Scans the string resource manager's languages by index and switches to the first whose locale id
// matches; FAIL() here ends only this helper, so the calling test goes on and its checks report
// the wrong language.
void useLanguage(const char* locale) {
    CStrResMgr& texts = CStrResMgr::instance();
    for (int i = 0; i < texts.count(); ++i)
        if (texts.localeId(i) == locale) {
            texts.setLanguage(i);
            return;
        }
    FAIL() << "no language " << locale;
}

TEST(About_texts, TheBoxSpeaksTheChosenLanguageAndTellsTheProjectsVersion) {
    navtest::TempDir app;
    navtest::AppDirectoryGuard guard(app.str());
    // The language files must be in the program folder's langres directory before init, which
    // reads whatever is there at that moment.
    for (const char* lang : {"en.lang", "ru.lang"})
        app.write(std::string("langres/") + lang, navtest::read_text(std::filesystem::path(NAV_LANGRES_DIR) / lang));
    CStrResMgr::instance().init("strres.db");
    const std::string version = navcore_version_text().c_str();
    // rfind with position 0 is a prefix test: the version text must begin with the project version
    // followed by " build ".
    EXPECT_EQ(version.rfind(NAV_PROJECT_VERSION " build ", 0), 0u) << version;

    struct Case {
        const char* locale;
        const char* caption;
        const char* text;
        const char* button;
    };
    const Case cases[] = {
        {"en_US", "About", "Zozodi\nVersion %\nA car navigation system", "OK"},
        {"ru_RU", "О программе", "Zozodi\nВерсия %\nАвтомобильная навигационная система", "ОК"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        useLanguage(c.locale);
        std::string text = c.text;
        // Each expected text holds one '%', replaced by the whole version text read above.
        text.replace(text.find('%'), 1, version);
        EXPECT_EQ(aboutCaption(), c.caption);
        EXPECT_EQ(aboutText(), text);
        EXPECT_EQ(aboutButtonText(), c.button);
    }
}

}  // namespace
