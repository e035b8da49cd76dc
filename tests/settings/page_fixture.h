#pragma once
// The settings screens' test bench: a program folder of its own with the
// program's language files (English current) and a settings store in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CTitlePath.h"

namespace settingstest {

using namespace zozodi;

class PageTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* lang : {"en.lang", "ru.lang"})
            folder.write(std::string("langres/") + lang,
                         navtest::read_text(std::filesystem::path(NAV_LANGRES_DIR) / lang));
        platform::set_app_directory(folder.str());
        CStrResMgr::instance().init("strres.db");
        useLanguage("en_US");
        clear_screen_titles();
    }
    void TearDown() override { clear_screen_titles(); }

    static void useLanguage(const char* locale) {
        CStrResMgr& texts = CStrResMgr::instance();
        for (int i = 0; i < texts.count(); ++i)
            if (texts.localeId(i) == locale) texts.setLanguage(i);
        ASSERT_EQ(texts.localeId(texts.current()), locale);
    }
    // The text of an id in the current language.
    static CString text(const char* id) {
        TextId handle = nullptr;
        make_text_id(handle, id);
        CString out = text_id_string(handle);
        release_text_id(handle);
        return out;
    }

    navtest::TempDir folder;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
};

}  // namespace settingstest
