// The on-screen keyboard's layouts from "default.layout": the table made
// with the three default layouts, layouts shipped in the file (multi-tap,
// long, paged), damaged or unreadable files, and the mask of the keys that
// may be typed next.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/app_directory_guard.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "platform/paths.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace {

using namespace zozodi;
namespace fs = std::filesystem;

// One row of the Layouts table that writeFile writes; icon_id is always stored as 7 and full_name
// as "Full " followed by the name.
struct Row {
    int code;
    std::string name, alphabet;
};

// Hears the keyboard.
struct Listener : IKeyboardListener {
    // Each callback is recorded as a string in calls, in order, so a test can compare the whole
    // sequence at once; key-mask changes go to masks instead, and only the new mask is kept.
    void onKeyboardChar(uint32_t ch) override { calls.push_back("char " + std::to_string(ch)); }
    void onKeyboardDelete(bool final) override { calls.push_back(final ? "delete" : "repeat"); }
    void onKeyboardLayoutChanged(int32_t index) override { calls.push_back("layout " + std::to_string(index)); }
    void onKeyboardDeleteEnd() override { calls.push_back("delete end"); }
    void onKeyboardKeysChanged(uint64_t, uint64_t now) override { masks.push_back(now); }
    std::vector<std::string> calls;
    std::vector<uint64_t> masks;
};

class KeyboardLayoutsTest : public testing::Test {
protected:
    // Pointing the app directory at the temporary folder is what lets load("default.layout") find
    // or create the file at file(), where rowsInFile reads it.
    void SetUp() override { platform::set_app_directory(tmp.str()); }

    fs::path file() const { return tmp.path() / "default.layout"; }
    // A "default.layout" of the test's own, written with SQLite itself.
    void writeFile(const std::vector<Row>& rows, const std::string& table =
        "CREATE TABLE Layouts (code NUMERIC NOT NULL, name TEXT(32) UNIQUE NOT NULL, alphabet TEXT(64) NOT NULL, "
        "icon_id NUMERIC NOT NULL, full_name TEXT(64) NOT NULL)") {
        sqlite3* db = nullptr;
        // An ASSERT inside this void helper leaves only the helper, not the test, so a failed open
        // or CREATE stops the writing but not the calling test.
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, table.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        for (const Row& r : rows) {
            sqlite3_stmt* s = nullptr;
            // Each row gets a fresh statement, and rows are inserted in the order given, which the
            // quote case depends on to check how load orders layouts with equal codes.
            ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO Layouts VALUES(?, ?, ?, 7, ?)", -1, &s, nullptr), SQLITE_OK);
            sqlite3_bind_int(s, 1, r.code);
            sqlite3_bind_text(s, 2, r.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, r.alphabet.c_str(), -1, SQLITE_TRANSIENT);
            // SQLITE_TRANSIENT makes SQLite copy the text, which matters here because the
            // concatenated string is a temporary that dies at the end of this statement.
            sqlite3_bind_text(s, 4, ("Full " + r.name).c_str(), -1, SQLITE_TRANSIENT);
            // EXPECT rather than ASSERT, so the statement is still finalized when a row is
            // refused.
            EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
    }
    // Returns -1 when the Layouts table cannot be counted, and the row count otherwise, so tests
    // can tell whether load wrote its defaults into the file.
    int rowsInFile() {
        sqlite3* db = nullptr;
        sqlite3_open(file().c_str(), &db);
        sqlite3_stmt* s = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Layouts", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }
    // The loaded layouts' names in index order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < layouts.count(); ++i) out.push_back(layouts.layout(i)->name.str());
        return out;
    }
    // The keys of one row of a layout, as the layout cuts them.
    std::vector<std::string> keys(int32_t index, size_t row) const {
        std::vector<std::string> out;
        for (const CString& k : layouts.layout(index)->rowKeys(row)) out.push_back(k.str());
        return out;
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;
    KeyboardLayouts layouts;
};

// A missing file is created with the three defaults; the listener hears "layout 1" exactly once,
// for the index passed to load.
TEST_F(KeyboardLayoutsTest, AFreshFileGetsTheThreeDefaultLayoutsOnce) {
    Listener listener;
    layouts.setListener(&listener);
    ASSERT_TRUE(layouts.load(CString("default.layout"), 1));
    EXPECT_EQ(names(), (std::vector<std::string>{"123", "Ru", "En"}));
    EXPECT_EQ(rowsInFile(), 3);
    EXPECT_EQ(layouts.currentIndex(), 1);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"layout 1"}));
    EXPECT_EQ(layouts.symbolsLayoutIndex(), 0);
    const KeyboardLayout& en = *layouts.layout(2);
    EXPECT_EQ(en.code, KeyboardLayout::latin);
    EXPECT_EQ(en.fullName, "English");
    EXPECT_EQ(en.iconId, 210002);
    ASSERT_EQ(en.rows.size(), 3u);
    EXPECT_EQ(en.rows[0], "QWERTYUIOP ");
    // En has 28 keys: 11 in "QWERTYUIOP ", then A to L starting at key 11, then "ZXCVBNM" from key
    // 21 (see the mask test).
    EXPECT_EQ(layouts.keyCount(2), 28);
    EXPECT_EQ(layouts.keyCount(1), 34);
    // The backslash is one key of its own.
    EXPECT_EQ(keys(0, 1), (std::vector<std::string>{"4", "5", "6", "0", "[", "]", ".", ",", "^", "~", "\\", " "}));
    // A second start reads the same rows and writes nothing.
    KeyboardLayouts again;
    // The file now exists, so this load only reads it; index 7 is past the three layouts and is
    // clamped to 2.
    ASSERT_TRUE(again.load(CString("default.layout"), 7));
    EXPECT_EQ(again.count(), 3);
    EXPECT_EQ(again.currentIndex(), 2);  // beyond the layouts: the last one
    EXPECT_EQ(rowsInFile(), 3);
}

TEST_F(KeyboardLayoutsTest, LayoutsShippedInTheFile) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::vector<std::string> names;
        int32_t symbols;
        int32_t pages;
    };
    // 70 letters, a to z repeated, so the row has more keys than the 64 bits of the key mask.
    std::string longRow;
    for (int i = 0; i < 70; ++i) longRow += char('a' + i % 26);
    // pages follows from the first layout's rows, three per page: seven space-separated rows give
    // 3 pages, a single row gives 1, and no layout gives 0; in the quote case the two code-1
    // layouts sort before the code-2 one, and symbolsLayoutIndex is the last code-1 layout.
    const Case cases[] = {
        {"a multi-tap layout", {{3, "EnT", "abc|def|ghi jkl|mno|pqrs"}}, {"EnT"}, -1, 1},
        {"more than 64 keys", {{2, "Long", longRow}}, {"Long"}, -1, 1},
        {"more than three rows", {{0, "Rows", "a b c d e f g"}}, {"Rows"}, -1, 3},
        {"no rows", {}, {}, -1, 0},
        {"a name with a quote", {{2, "O'Neil", "ab"}, {1, "#1", "1"}, {1, "#2", "2"}}, {"#1", "#2", "O'Neil"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a file holding only its own rows.
        fs::remove(file());
        writeFile(c.rows);
        KeyboardLayouts loaded;
        // Even an empty Layouts table loads successfully and is not seeded with defaults, as the
        // row count below checks.
        ASSERT_TRUE(loaded.load(CString("default.layout"), 0));
        std::vector<std::string> got;
        for (int32_t i = 0; i < loaded.count(); ++i) got.push_back(loaded.layout(i)->name.str());
        EXPECT_EQ(got, c.names);
        EXPECT_EQ(loaded.symbolsLayoutIndex(), c.symbols);  // the last of several
        EXPECT_EQ(loaded.pageCount(), c.pages);
        EXPECT_EQ(rowsInFile(), int(c.rows.size()));  // the file as it was
    }

    // Multi-tap keys are cut after "|", each keeping its separator.
    fs::remove(file());
    writeFile({{3, "EnT", "abc|def|ghi jkl|mno|pqrs"}});
    ASSERT_TRUE(layouts.load(CString("default.layout"), 0));
    EXPECT_TRUE(layouts.isMultiTap(0));
    // The space that separates the rows stays on the last key of the first row ("ghi "), while the
    // last key of the last row has nothing after it.
    EXPECT_EQ(keys(0, 0), (std::vector<std::string>{"abc|", "def|", "ghi "}));
    EXPECT_EQ(keys(0, 1), (std::vector<std::string>{"jkl|", "mno|", "pqrs"}));

    // Seven rows: three pages, round.
    fs::remove(file());
    writeFile({{0, "Rows", "a b c d e f g"}});
    ASSERT_TRUE(layouts.load(CString("default.layout"), 0));
    // With rows 0 to 6 split three per page, nextPage steps 0, 1, 2 and wraps back to 0.
    EXPECT_EQ(layouts.nextPage(), 1);
    EXPECT_EQ(layouts.nextPage(), 2);
    EXPECT_EQ(layouts.nextPage(), 0);
    layouts.nextPage();
    layouts.select(0);
    EXPECT_EQ(layouts.currentPage(), 0);  // every selection starts on the first page

    // No layouts: nothing to select, index -1, and no index is used.
    fs::remove(file());
    writeFile({});
    // Index 1 cannot be kept when there are no layouts, so the current index is -1 and every later
    // call has nothing to act on.
    ASSERT_TRUE(layouts.load(CString("default.layout"), 1));
    EXPECT_EQ(layouts.currentIndex(), -1);
    EXPECT_EQ(layouts.current(), nullptr);
    EXPECT_EQ(layouts.select(0), nullptr);
    layouts.selectByName(CString("Ru"));
    EXPECT_EQ(layouts.currentIndex(), -1);
    EXPECT_EQ(layouts.nextPage(), 0);
    layouts.setAllowedChars(std::vector<uint32_t>{'a'});
    // With no layout there is no key to light, so even an allowed 'a' gives an empty mask.
    EXPECT_EQ(layouts.activeKeyMask(true), 0u);
}

// In both cases load reports failure, names the file in the log, and falls back to the three
// built-in layouts with Ru current, leaving whatever sits at the path as it was.
TEST_F(KeyboardLayoutsTest, AFileThatCannotBeReadLeavesTheBuiltInLayouts) {
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"a folder in its place", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
        {"a table of another shape",
         [](const fs::path& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             // The table exists, but not with the columns load reads.
             sqlite3_exec(db, "CREATE TABLE Layouts (code NUMERIC, label TEXT)", nullptr, nullptr, nullptr);
             sqlite3_exec(db, "INSERT INTO Layouts VALUES (1, 'x')", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file());
        c.make(file());
        // A directory has no file size, so 0 stands in for it and only a regular file's size is
        // compared afterwards.
        const auto before = fs::is_regular_file(file()) ? fs::file_size(file()) : 0;
        navtest::LogCapture log;
        KeyboardLayouts loaded;
        EXPECT_FALSE(loaded.load(CString("default.layout"), 1));
        EXPECT_TRUE(log.contains("default.layout"));
        ASSERT_EQ(loaded.count(), 3);
        EXPECT_EQ(loaded.layout(0)->name, "123");
        EXPECT_EQ(loaded.layout(1)->name, "Ru");
        EXPECT_EQ(loaded.layout(2)->name, "En");
        EXPECT_EQ(loaded.currentIndex(), 1);
        EXPECT_EQ(loaded.symbolsLayoutIndex(), 0);
        // Untouched.
        if (fs::is_regular_file(file())) EXPECT_EQ(fs::file_size(file()), before);
        EXPECT_TRUE(fs::exists(file()));
    }
}

// Bit n of the mask is key n of the current layout, counted row by row through "QWERTYUIOP ", then
// the A row from 11, then "ZXCVBNM" from 21.
TEST_F(KeyboardLayoutsTest, TheMaskOfKeysThatMayBeTypedNext) {
    ASSERT_TRUE(layouts.load(CString("default.layout"), 2));  // En
    Listener listener;
    layouts.setListener(&listener);
    auto bits = [](uint64_t mask) {
        std::vector<int> out;
        for (int i = 0; i < 64; ++i)
            if ((mask >> i) & 1) out.push_back(i);
        return out;
    };
    struct Case {
        std::vector<uint32_t> allowed;
        std::vector<int> bits;
    };
    const Case cases[] = {
        {{'a', 'b'}, {11, 25}},
        {{'A'}, {11}},        // lower-cased first
        {{' '}, {10}},        // the first of the rows' spaces
        {{'a', 'a', '1'}, {11}},
        {{0x0439}, {}},       // not on this layout
        {{0x0419}, {}},       // nor its capital: the mask stays as it was
    };
    // activeKeyMask(true) is called after each setAllowedChars; the listener is checked further
    // down for the masks this produced.
    for (const Case& c : cases) {
        layouts.setAllowedChars(c.allowed);
        EXPECT_EQ(bits(layouts.activeKeyMask(true)), c.bits);
    }
    layouts.clearAllowedChars();
    EXPECT_EQ(layouts.activeKeyMask(false), KeyboardLayouts::kAllKeys);
    layouts.updateActiveKeyMask();
    EXPECT_EQ(layouts.activeKeyMask(false), KeyboardLayouts::kAllKeys);
    // The listener heard each change, and only the changes.
    EXPECT_EQ(listener.masks, (std::vector<uint64_t>{(1u << 11) | (1u << 25), 1u << 11, 1u << 10, 1u << 11, 0}));
    // Cyrillic: upper-case keys, lower-case characters.
    layouts.select(1);
    layouts.setAllowedChars(std::vector<uint32_t>{0x0439 /* й */, 0x0451 /* ё, not on the layout */});
    // On Ru, й is key 0, so only bit 0 is set; ё adds nothing.
    EXPECT_EQ(bits(layouts.activeKeyMask(true)), (std::vector<int>{0}));

    // Keys past 64 have no bit: enabled exactly when every key is.
    std::string longRow;
    // Keys 0 to 65 are 'a', and keys 66 to 69 are 'w', 'x', 'y' and 'z'.
    for (int i = 0; i < 70; ++i) longRow += i < 66 ? 'a' : char('w' + (i - 66));
    fs::remove(file());
    writeFile({{2, "Long", longRow}});
    ASSERT_TRUE(layouts.load(CString("default.layout"), 0));
    layouts.clearAllowedChars();
    // With no restriction, a key past bit 63 is enabled.
    EXPECT_TRUE(layouts.isKeyEnabled(68));
    layouts.setAllowedChars(std::vector<uint32_t>{'x'});  // key 67
    // The only 'x' is key 67, which has no bit, so the mask is 0 and key 68 goes off too, since
    // keys past 64 follow the whole mask.
    EXPECT_EQ(layouts.activeKeyMask(true), 0u);
    EXPECT_FALSE(layouts.isKeyEnabled(67));
    EXPECT_FALSE(layouts.isKeyEnabled(68));
    layouts.setAllowedChars(std::vector<uint32_t>{'a'});
    // Only the first key carrying 'a' gets a bit, just as only the first space did above, so key
    // 1, though also 'a', stays off.
    EXPECT_EQ(layouts.activeKeyMask(true), 1u);
    EXPECT_TRUE(layouts.isKeyEnabled(0));
    EXPECT_FALSE(layouts.isKeyEnabled(1));
    // The listener is a local, while layouts is a fixture member that outlives it, so the pointer
    // is cleared before the listener goes.
    layouts.setListener(nullptr);
}

TEST_F(KeyboardLayoutsTest, SelectionAndTheListener) {
    ASSERT_TRUE(layouts.load(CString("default.layout"), 1));
    Listener listener;
    layouts.setListener(&listener);
    // 7 is past the last index and selects En at 2.
    EXPECT_EQ(layouts.select(7)->name, "En");
    layouts.selectByName(CString("123"));
    EXPECT_EQ(layouts.currentIndex(), 0);
    // An unknown name leaves index 2 (En) current after 123 had been chosen, and the listener
    // still hears "layout 2".
    layouts.selectByName(CString("Xx"));
    EXPECT_EQ(layouts.currentIndex(), 2);
    // -1 keeps index 2, yet the listener hears "layout 2" once more: each selection call above is
    // reported, changed or not.
    layouts.select(-1);
    EXPECT_EQ(layouts.currentIndex(), 2);
    // 'q' is reported as "char 113"; notifyDelete(true) is recorded as "delete" and
    // notifyDelete(false) as "repeat".
    layouts.notifyChar('q');
    layouts.notifyDelete(true);
    layouts.notifyDelete(false);
    layouts.notifyDeleteEnd();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"layout 2", "layout 0", "layout 2", "layout 2", "char 113",
                                                        "delete", "repeat", "delete end"}));
    layouts.setListener(nullptr);
    // Once the listener is detached, notifications go nowhere, so the count stays at 8.
    layouts.notifyChar('q');  // nobody listens
    EXPECT_EQ(listener.calls.size(), 8u);
}

}  // namespace
