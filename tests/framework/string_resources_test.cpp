/*
 * Exercises the string resource manager against a temporary program folder. It covers UI languages
 * read from JSON files in langres or from per-language SQLite databases named in strres.db, and
 * the lookup order for variants, plain ids and the fallback language. It also covers handles that
 * follow a language switch, listeners told of a switch, title captions, and reads from several
 * threads during switches. The last tests parse the project's own en.lang and ru.lang and the
 * databases the build makes, and check that every T_ID_ name found in the sources has a text in
 * each language.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <json/value.h>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/base/CSQLiteRecordset.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CTitlePath.h"

using namespace zozodi;

namespace {

// Builds a language file's JSON text; `strings` is pasted raw between the braces, so callers pass
// members already quoted, and `fallback` adds the member that marks this language as the fallback
// one.
std::string langFile(const std::string& locale, const std::string& name, const std::string& strings,
                     bool fallback = false) {
    return "{ \"Usage\": \"UI language\", \"Locale id\": \"" + locale + "\", \"Language name\": \"" + name +
           "\", " + (fallback ? "\"Use as fallback language\": true, " : "") + "\"Strings\": {" + strings + "} }";
}

class StringResources : public testing::Test {
protected:
    // Pointing the program folder at the temporary directory is what lets init find langres and
    // the .db files each test writes there.
    void SetUp() override {
        platform::set_app_directory(tmp.str());
    }

    // Resolves an id through a fresh handle; for an id with no text anywhere the expected result
    // is the id itself.
    CString text(CStrResMgr& mgr, const char* id) {
        CStrResEntry* entry = nullptr;
        mgr.getString(entry, id, 0);
        return mgr.entryText(entry);
    }
    // ASSERT_TRUE inside this void helper only returns from the helper, so a failing statement is
    // reported but the calling test goes on.
    void sql(const char* file, const std::string& statement) {
        CSQLiteDB db;
        db.open(CString(file));
        ASSERT_TRUE(CSQLiteDB::ok(db.execute(statement.c_str()))) << statement;
    }
    // Counts strres.db rows for one strid, which shows whether a missing id was inserted once
    // rather than on every lookup.
    int strresRows(const char* strid) {
        CSQLiteDB db;
        db.open(CString("strres.db"));
        CSQLiteRecordset rs;
        rs.prepare("SELECT count(*) FROM Strings WHERE strid=?", &db);
        rs.bindText(1, strid);
        rs.next();
        return rs.columnInt(0);
    }

    navtest::TempDir tmp;
    // Members are destroyed in reverse order of declaration, so the program folder is restored
    // before tmp is destroyed.
    navtest::AppDirectoryGuard appDir;  // restores the program folder
};

struct CountingListener : CStrResListener {
    void languageChanged() override { ++calls; }
    int calls = 0;
};

// Only a, b and c count: d has another Usage, e gives Strings as an array, f lacks Language name,
// g is cut-off JSON and h lacks the .lang ending. The leading UTF-8 byte order mark in c does not
// stop it parsing. The expected order is ru_RU, de_DE, fr_FR, and the first one becomes current.
TEST_F(StringResources, LanguageFilesAreOrderedByLocaleAndBadFilesTakeNoSlot) {
    tmp.write("langres/a.lang", langFile("fr_FR", "Français", "\"T_ID_BACK\": \"Retour\""));
    tmp.write("langres/b.lang", langFile("de_DE", "Deutsch", "\"T_ID_BACK\": \"Zurück\""));
    tmp.write("langres/c.lang", "\xEF\xBB\xBF" + langFile("ru_RU", "Русский", "\"T_ID_BACK\": \"Назад\""));
    tmp.write("langres/d.lang", "{ \"Usage\": \"Voice\", \"Locale id\": \"xx\", \"Language name\": \"x\", "
                                "\"Strings\": {} }");
    tmp.write("langres/e.lang", "{ \"Usage\": \"UI language\", \"Locale id\": \"xx\", \"Language name\": \"x\", "
                                "\"Strings\": [] }");
    tmp.write("langres/f.lang", "{ \"Usage\": \"UI language\", \"Locale id\": \"xx\", \"Strings\": {} }");
    tmp.write("langres/g.lang", "{ \"Usage\": \"UI language\", ");
    tmp.write("langres/h.txt", langFile("en_US", "English", ""));

    CStrResMgr mgr;
    mgr.init("strres.db");
    ASSERT_EQ(mgr.count(), 3);
    EXPECT_EQ(mgr.localeId(0), "ru_RU");
    EXPECT_EQ(mgr.localeId(1), "de_DE");
    EXPECT_EQ(mgr.localeId(2), "fr_FR");
    EXPECT_EQ(mgr.languageName(0), "Русский");
    EXPECT_EQ(mgr.current(), 0);
    EXPECT_FALSE(mgr.databaseMode());
    EXPECT_EQ(text(mgr, "T_ID_BACK"), "Назад");
    EXPECT_EQ(mgr.getFallbackLanguage()->localeId, "ru_RU") << "no language marked: the current one";
}

// Within the current language id#variant beats the plain id, and an id the current language lacks
// comes from the fallback language. A member that is a number is passed over as if absent, so
// T_ID_NUMBER falls through to English. An id found nowhere comes back unchanged.
TEST_F(StringResources, FileTextsPreferTheVariantThenThePlainIdThenFallbackLanguages) {
    tmp.write("langres/ru.lang", langFile("ru_RU", "Русский",
                                          "\"T_ID_MENU#portrait\": \"Меню↕\", \"T_ID_MENU\": \"Меню\", "
                                          "\"T_ID_NUMBER\": 5"));
    tmp.write("langres/de.lang", langFile("de_DE", "Deutsch", "\"T_ID_ROUTE\": \"Route (de)\""));
    tmp.write("langres/en.lang",
              langFile("en_US", "English", "\"T_ID_ROUTE\": \"Route\", \"T_ID_NUMBER\": \"Number\"", true));
    CStrResMgr mgr;
    mgr.init("strres.db");
    ASSERT_EQ(mgr.count(), 3);  // ru, en, de
    EXPECT_EQ(mgr.getFallbackLanguage()->localeId, "en_US");

    struct Case {
        const char* variant;
        int language;
        const char* id;
        const char* expected;
    };
    const Case cases[] = {
        {"portrait", 0, "T_ID_MENU", "Меню↕"},
        {"landscape", 0, "T_ID_MENU", "Меню"},
        {"portrait", 0, "T_ID_ROUTE", "Route"},       // from the fallback language
        {"portrait", 2, "T_ID_ROUTE", "Route (de)"},  // the current language first
        {"portrait", 0, "T_ID_NUMBER", "Number"},     // a member that is no string does not count
        {"portrait", 0, "T_ID_NOWHERE", "T_ID_NOWHERE"},
    };
    // Variant and language are set again before every lookup, so each row stands on its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " " + c.id);
        mgr.setVariant(c.variant);
        mgr.setLanguage(c.language);
        EXPECT_EQ(text(mgr, c.id), c.expected);
    }
}

// A handle taken in Russian answers English once language 1 is set, without being fetched again.
// The out-of-range indexes 2 and -1 are ignored, leave current at 1 and tell no listener.
TEST_F(StringResources, LanguageSwitchRedirectsHandedOutHandlesAndTellsListeners) {
    tmp.write("langres/ru.lang", langFile("ru_RU", "Русский", "\"T_ID_BACK\": \"Назад\""));
    tmp.write("langres/en.lang", langFile("en_US", "English", "\"T_ID_BACK\": \"Back\""));
    CStrResMgr mgr;
    mgr.init("strres.db");
    CountingListener listener;
    mgr.addLanguageListener(&listener);
    CStrResEntry* back = nullptr;
    mgr.getString(back, "T_ID_BACK", 0);
    EXPECT_EQ(mgr.entryText(back), "Назад");
    mgr.setLanguage(1);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(mgr.entryText(back), "Back");
    mgr.setLanguage(2);
    mgr.setLanguage(-1);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(mgr.current(), 1);

    // A removed listener hears nothing more; the others still do.
    CountingListener other;
    mgr.addLanguageListener(&other);
    mgr.removeLanguageListener(&listener);
    // Removing a listener that is already gone is harmless.
    mgr.removeLanguageListener(&listener);
    mgr.setLanguage(0);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(other.calls, 1);
    mgr.removeLanguageListener(&other);
    mgr.setLanguage(1);
    EXPECT_EQ(other.calls, 1);
}

// Listeners that leave during a notification, themselves or the one told
// next: the others are still told, the ones gone are not.
struct LeavingListener : CStrResListener {
    CStrResMgr* mgr = nullptr;
    CStrResListener* drop = nullptr;
    int calls = 0;
    // Counts the call, then removes `drop` from inside the notification; `drop` may be this
    // listener itself.
    void languageChanged() override {
        ++calls;
        if (drop) mgr->removeLanguageListener(drop);
    }
};

// Listeners are told newest first. self removes itself, and dropper removes dropped before its
// turn, so dropped is never told while oldest still is. On the next switch only dropper and oldest
// remain.
TEST_F(StringResources, ListenersRemovedDuringANotificationAreSkippedSafely) {
    tmp.write("langres/ru.lang", langFile("ru_RU", "Русский", ""));
    tmp.write("langres/en.lang", langFile("en_US", "English", ""));
    CStrResMgr mgr;
    mgr.init("strres.db");
    CountingListener oldest, dropped;
    LeavingListener self, dropper;
    self.mgr = dropper.mgr = &mgr;
    self.drop = &self;
    dropper.drop = &dropped;
    mgr.addLanguageListener(&oldest);
    mgr.addLanguageListener(&dropped);
    mgr.addLanguageListener(&dropper);  // told before `dropped`
    mgr.addLanguageListener(&self);     // told first
    mgr.setLanguage(1);
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(dropper.calls, 1);
    EXPECT_EQ(dropped.calls, 0);
    EXPECT_EQ(oldest.calls, 1);
    mgr.setLanguage(0);
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(dropper.calls, 2);
    EXPECT_EQ(oldest.calls, 2);
    // mgr was declared before these listeners and so is destroyed after them; removing them first
    // leaves it holding no pointer to a destroyed listener.
    mgr.removeLanguageListener(&dropper);
    mgr.removeLanguageListener(&oldest);
}

// Writes 66 well-formed files: init must not throw, and the count stops at maxLanguages.
TEST_F(StringResources, MoreThanSixtyFourLanguageFilesKeepTheFirstSixtyFour) {
    for (int i = 0; i < 66; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "langres/l%02d.lang", i);
        tmp.write(name, langFile("x" + std::to_string(100 + i), "L", ""));
    }
    CStrResMgr mgr;
    EXPECT_NO_THROW(mgr.init("strres.db"));
    EXPECT_EQ(mgr.count(), CStrResMgr::maxLanguages);
}

// strres.db lists three string ids and three languages, each naming its database in langdb. Only
// rusres and engres get tables, and gone.db is removed so the third language is listed but cannot
// be chosen.
class StringDatabases : public StringResources {
protected:
    void SetUp() override {
        StringResources::SetUp();
        sql("strres.db", "CREATE TABLE Strings (id INTEGER PRIMARY KEY, strid TEXT)");
        sql("strres.db", "INSERT INTO Strings VALUES (1, 'T_ID_BACK'), (2, 'T_ID_ROUTE'), (3, 'T_ID_ONLY_ID')");
        sql("strres.db", "CREATE TABLE Langs (id INTEGER PRIMARY KEY, name TEXT, langdb TEXT, map_id TEXT)");
        sql("strres.db", "INSERT INTO Langs VALUES (1, 'Русский', 'rusres', 'ru'), (2, 'English', 'engres', 'en'), "
                         "(3, 'Gone', 'gone', 'xx')");
        sql("rusres.db", "CREATE TABLE Strings (id INTEGER PRIMARY KEY, str TEXT)");
        sql("rusres.db", "INSERT INTO Strings VALUES (1, 'Назад'), (2, 'Маршрут')");
        sql("engres.db", "CREATE TABLE Strings (id INTEGER PRIMARY KEY, str TEXT)");
        sql("engres.db", "INSERT INTO Strings VALUES (1, 'Back'), (2, 'Route')");
        std::filesystem::remove(tmp.path() / "gone.db");
    }
};

// A #uppercase or #LowerCase suffix changes the case of the stored text, #portrait leaves it as
// stored, and an id in strres with no text in the language database resolves to itself. The
// handles kept in `handles` are read again after the switch to English.
TEST_F(StringDatabases, LanguagesCaseSuffixesAndSwitching) {
    CStrResMgr mgr;
    mgr.init("strres.db");
    ASSERT_TRUE(mgr.databaseMode());
    ASSERT_EQ(mgr.count(), 3);
    EXPECT_EQ(mgr.localeId(0), "ru_RU");
    EXPECT_EQ(mgr.localeId(1), "en_US");
    EXPECT_EQ(mgr.localeId(2), "gone");

    struct Case {
        const char* id;
        const char* russian;
        const char* english;
    };
    const Case cases[] = {
        {"T_ID_BACK", "Назад", "Back"},
        {"T_ID_BACK#uppercase", "НАЗАД", "BACK"},
        {"T_ID_ROUTE#LowerCase", "маршрут", "route"},
        {"T_ID_ROUTE#portrait", "Маршрут", "Route"},
        {"T_ID_ONLY_ID", "T_ID_ONLY_ID", "T_ID_ONLY_ID"},  // no text in any language
    };
    std::vector<CStrResEntry*> handles;
    for (const Case& c : cases) {
        CStrResEntry* entry = nullptr;
        mgr.getString(entry, c.id, 0);
        handles.push_back(entry);
        EXPECT_EQ(mgr.entryText(entry), c.russian) << c.id;
    }
    mgr.setLanguage(1);
    for (size_t i = 0; i < handles.size(); ++i) EXPECT_EQ(mgr.entryText(handles[i]), cases[i].english) << cases[i].id;
    mgr.setLanguage(2);  // its database is missing: nothing changes
    EXPECT_EQ(mgr.current(), 1);
}

// loadString gives back the whole id while it has no text. After repeated loads and a second
// manager looking up the plain id, strres.db holds a single T_ID_NEW row.
TEST_F(StringDatabases, AnIdStrresLacksIsAddedOnce) {
    CStrResMgr mgr;
    mgr.init("strres.db");
    CStrResEntry* entry = nullptr;
    mgr.getString(entry, "T_ID_NEW#uppercase", 0);
    EXPECT_EQ(mgr.loadString(entry), "T_ID_NEW#uppercase");
    EXPECT_EQ(mgr.loadString(entry), "T_ID_NEW#uppercase");
    CStrResMgr again;
    again.init("strres.db");
    CStrResEntry* other = nullptr;
    again.getString(other, "T_ID_NEW", 0);
    again.loadString(other);
    EXPECT_EQ(strresRows("T_ID_NEW"), 1);
}

// With neither files nor database, count is 0, ids come back as themselves, and init leaves a
// langres folder behind.
TEST_F(StringResources, StrresWithoutLanguagesShowsIds) {
    CStrResMgr mgr;
    mgr.init("strres.db");  // neither files nor database
    EXPECT_EQ(mgr.count(), 0);
    EXPECT_EQ(text(mgr, "T_ID_BACK"), "T_ID_BACK");
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "langres"));
}

TEST_F(StringResources, HandlesCaptionsAndConcurrentUse) {
    tmp.write("langres/ru.lang", langFile("ru_RU", "Русский", "\"T_ID_SETTINGS\": \"Настройки\", "
                                                              "\"T_ID_ROUTE\": \"Маршрут\""));
    tmp.write("langres/en.lang", langFile("en_US", "English", "\"T_ID_SETTINGS\": \"Settings\", "
                                                              "\"T_ID_ROUTE\": \"Route\""));
    // The free text_id and screen-title functions are checked against texts from this manager, so
    // the test initialises instance() rather than a local manager.
    CStrResMgr& mgr = CStrResMgr::instance();
    mgr.init("strres.db");

    // An empty handle reads as empty text, and release_text_id also resets the handle to nullptr.
    TextId handle = nullptr;
    EXPECT_TRUE(text_id_string(handle).empty());
    make_text_id(handle, "T_ID_ROUTE");
    EXPECT_EQ(text_id_string(handle), "Маршрут");
    release_text_id(handle);
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(text_id_string(handle).empty());

    // Popping an empty path is harmless. Each push appends a title: ids are resolved through the
    // manager and plain words are kept. Titles are joined by " / ", and the caption ends in one
    // blank.
    CTitlePath path;
    path.pop();
    EXPECT_TRUE(path.getCaption().empty());
    path.push("T_ID_SETTINGS");
    EXPECT_EQ(path.getCaption(), "Настройки ") << "each title is followed by one blank";
    path.push("T_ID_ROUTE");
    path.push("Plain words");
    EXPECT_EQ(path.getCaption(), "Настройки / Маршрут / Plain words ");
    mgr.setLanguage(1);
    EXPECT_EQ(path.getCaption(), "Настройки / Маршрут / Plain words ") << "rebuilt only on push or pop";
    path.pop();
    EXPECT_EQ(path.getCaption(), "Settings / Route ");
    push_screen_title("T_ID_SETTINGS");
    EXPECT_EQ(screen_caption(), "Settings ");
    pop_screen_title();
    EXPECT_TRUE(screen_caption().empty());

    // Drawing threads resolve texts while the language changes.
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            // Each reader makes a new handle every loop and expects the whole text in one language
            // or the other, never anything else, while the main thread switches language 200
            // times.
            while (!done) {
                TextId h = nullptr;
                make_text_id(h, "T_ID_SETTINGS");
                CString s = text_id_string(h);
                EXPECT_TRUE(s == "Settings" || s == "Настройки") << s;
            }
        });
    for (int i = 0; i < 200; ++i) mgr.setLanguage(i % 2);
    done = true;
    for (auto& r : readers) r.join();
}

// Both project language files must parse and hold exactly the same set of ids.
TEST(ProjectLanguageFiles, ParseAndKnowTheSameTextIds) {
    CStrResMgr mgr;
    std::vector<std::set<std::string>> ids;
    for (const char* file : {"en.lang", "ru.lang"}) {
        CLanguageDescriptor language;
        std::string path = std::string(NAV_SOURCE_DIR) + "/resources/langres/" + file;
        ASSERT_TRUE(mgr.parseJsonLangFile(CPath(platform::to_device_path(path).c_str()), language)) << file;
        const Json::Value& root = *language.strings;
        std::set<std::string> names;
        for (const std::string& name : root["Strings"].getMemberNames()) names.insert(name);
        ids.push_back(names);
    }
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_TRUE(ids[0].count("T_ID_SETTINGS"));
}

// The text ids the program's sources name (code, Lisp, the routing
// strategies' names): a name ending in '_' is the start of ids the code
// completes as it runs ("T_ID_TRAFFIC_STATUS_%02d").
std::set<std::string> textIdsNamedBySources() {
    namespace fs = std::filesystem;
    const fs::path source(NAV_SOURCE_DIR);
    // Letters, digits and '_' continue a name; the cast keeps UTF-8 bytes, which are negative as
    // plain char, in the range isalnum accepts.
    const auto nameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::set<std::string> ids;
    for (const char* folder : {"zozodi", "navcore", "lisp", "apps", "resources"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source / folder)) {
            // Files inside a langres folder are skipped so the language files do not count as
            // naming their own ids.
            if (!entry.is_regular_file() || entry.path().parent_path().filename() == "langres") continue;
            const std::string text = navtest::read_text(entry.path());
            for (size_t at = text.find("T_ID_"); at != std::string::npos; at = text.find("T_ID_", at + 1)) {
                // A match preceded by a name character is part of a longer name, such as NOT_ID_X,
                // and is skipped.
                if (at > 0 && nameChar(text[at - 1])) continue;
                // The name runs from the prefix to the first character that cannot continue it: in
                // "T_ID_TRAFFIC_STATUS_%02d" it stops at '%', leaving T_ID_TRAFFIC_STATUS_.
                size_t end = at + 5;
                while (end < text.size() && nameChar(text[end])) ++end;
                ids.insert(text.substr(at, end - at));
            }
        }
    }
    return ids;
}

TEST(ProjectLanguageFiles, EveryTextIdTheSourcesNameHasATextInEachLanguage) {
    const std::set<std::string> named = textIdsNamedBySources();
    // A missing T_ID_SETTINGS means the source folders were not found or not read.
    ASSERT_TRUE(named.count("T_ID_SETTINGS")) << "the sources were not read";
    CStrResMgr mgr;
    for (const char* file : {"en.lang", "ru.lang"}) {
        SCOPED_TRACE(file);
        CLanguageDescriptor language;
        const std::string path = std::string(NAV_SOURCE_DIR) + "/resources/langres/" + file;
        ASSERT_TRUE(mgr.parseJsonLangFile(CPath(platform::to_device_path(path).c_str()), language));
        const Json::Value& strings = (*language.strings)["Strings"];
        const std::vector<std::string> texts = strings.getMemberNames();
        for (const std::string& id : named) {
            // A name ending in '_' needs some longer id that begins with it; any other name needs
            // a non-empty string text.
            if (id.back() == '_') {
                const bool completed = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                    return t.size() > id.size() && t.compare(0, id.size(), id) == 0;
                });
                EXPECT_TRUE(completed) << "no text begins with " << id;
            } else {
                const Json::Value& text = strings[id];
                EXPECT_TRUE(text.isString() && !text.asString().empty()) << "no text for " << id;
            }
        }
    }
}

}  // namespace

namespace {

// The databases the build makes from the language files serve the same texts.
TEST_F(StringResources, BuiltStrresDatabasesServeTheProjectTexts) {
    // Copies the three databases the build wrote under apps, so this test needs the build to have
    // made them. With them in place the manager is in database mode with two languages, Russian
    // first.
    const std::filesystem::path built = std::filesystem::path(NAV_BINARY_DIR) / "apps";
    for (const char* file : {"strres.db", "rusres.db", "engres.db"})
        std::filesystem::copy_file(built / file, tmp.path() / file);
    CStrResMgr mgr;
    mgr.init("strres.db");
    ASSERT_TRUE(mgr.databaseMode());
    ASSERT_EQ(mgr.count(), 2);
    EXPECT_EQ(mgr.localeId(0), "ru_RU");
    EXPECT_EQ(mgr.languageName(1), "English");
    EXPECT_EQ(text(mgr, "T_ID_SETTINGS"), "Настройки");
    mgr.setLanguage(1);
    EXPECT_EQ(text(mgr, "T_ID_SETTINGS"), "Settings");
}

}  // namespace
