/*
 * Loads the keyboard layouts from an SQLite file and falls back to the same three rows held in
 * code when the file cannot be opened, written or read. When the file lacks the Layouts table, the
 * table is created and filled with those rows. KeyboardLayouts keeps the list, the current layout
 * and its page, and the characters the search allows next. updateActiveKeyMask turns those
 * characters into one bit per key of the current layout. Layout changes and the mask changes it
 * computes are reported to the listener when one is set, and key presses are forwarded to it the
 * same way.
 */
#include "zozodi/search/KeyboardLayouts.h"

#include <string>

#include "navcore/global_object.h"
#include "platform/log.h"
#include "platform/text_case.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/CSQLiteDB.h"
#include "zozodi/base/CSQLiteRecordset.h"
#include "zozodi/base/StringSplit.h"

namespace zozodi {

namespace {

// The INSERT and the row reading both go by column position, so this column order is the one they
// rely on; the alphabet holds the rows of keys separated by spaces.
const char* const kCreateTable =
    "CREATE TABLE Layouts (code NUMERIC NOT NULL, name TEXT(32) UNIQUE NOT NULL, alphabet TEXT(64) NOT NULL, "
    "icon_id NUMERIC NOT NULL, full_name TEXT(64) NOT NULL)";

// One table row, column for column.
struct DefaultRow {
    int32_t code;
    const char* name;
    const char* alphabet;
    int32_t iconId;
    const char* fullName;
};
// In the order they are inserted.
const DefaultRow kDefaultRows[] = {
    {2, "En", "QWERTYUIOP ASDFGHJKL ZXCVBNM", 210002, "English"},
    {0, "Ru", "ЙЦУКЕНГШЩЗХЪ ФЫВАПРОЛДЖЭ ЯЧСМИТЬБЮ", 210001, "Русский"},
    {1, "123", "123+()*!@#$ 4560[].,^~\\ 789-{}/?%<>", 210000, "123"},
};

// 'Ru', 'RuT', 'En' and 'EnT' sort by the keys '2' to '5', and every other layout by its own name,
// all compared as text. "123" sorts before '2' because '1' < '2', so the built-in three read
// "123", "Ru", "En".
const char* const kOrderedSelect =
    "SELECT * FROM Layouts ORDER BY (CASE name WHEN 'Ru' THEN '2' WHEN 'RuT' THEN '3' WHEN 'En' THEN '4' "
    "WHEN 'EnT' THEN '5' ELSE name END) ASC";

// The alphabet is split at its spaces into the layout's rows, one row per space-separated part.
KeyboardLayout makeLayout(int32_t code, const CString& name, const CString& alphabet, int32_t iconId,
                          const CString& fullName) {
    KeyboardLayout layout;
    layout.code = code;
    layout.name = name;
    split_after_char(alphabet, ' ', layout.rows);
    layout.iconId = iconId;
    layout.fullName = fullName;
    return layout;
}

// One entry per character as charAt gives it, so positions here match the key numbers the mask
// uses.
std::vector<uint32_t> codePoints(const CString& text) {
    std::vector<uint32_t> out;
    const size_t n = text.length();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(text.charAt(i));
    return out;
}

}  // namespace

std::vector<CString> KeyboardLayout::rowKeys(size_t row) const {
    std::vector<CString> keys;
    if (row >= rows.size()) return keys;
    // A multiTap row is split at '|' into keys of several characters, dropping empty pieces; any
    // other layout has one key per character, so "ZXCVBNM" gives seven keys.
    if (code == multiTap) {
        std::vector<CString> pieces;
        split_after_char(rows[row], '|', pieces);
        for (CString& piece : pieces)
            if (!piece.empty()) keys.push_back(piece);
        return keys;
    }
    for (uint32_t ch : codePoints(rows[row])) keys.push_back(CString(char32_t(ch)));
    return keys;
}

int32_t KeyboardLayout::keyCount() const {
    size_t n = 0;
    // Sums the characters of the rows, not the entries rowKeys would return.
    for (const CString& row : rows) n += row.length();
    return int32_t(n);
}

KeyboardLayouts& KeyboardLayouts::instance() {
    static KeyboardLayouts layouts;
    return layouts;
}

namespace {

// The names of the three layouts the program ships, as the settings'
// defaults name them: one table of the program's, made before main.
struct DefaultLayoutNames {
    const char* names[KeyboardLayouts::kDefaultCount] = {"123", "Ru", "En"};
};

// Joins the names with single spaces: "123 Ru En".
[[maybe_unused]] std::string global_object_value(const DefaultLayoutNames& table) {
    std::string value;
    for (const char* name : table.names) value += (value.empty() ? "" : " ") + std::string(name);
    return value;
}

const DefaultLayoutNames& defaultLayoutNames() {
    static navcore::Global_object<DefaultLayoutNames> table("keyboard-layout-names");
    return *table;
}

// Calling defaultLayoutNames while this file's statics are initialised makes the table before
// main.
[[maybe_unused]] const bool s_defaultNamesMade = (defaultLayoutNames(), true);

}  // namespace

const char* const* KeyboardLayouts::defaultNames() { return defaultLayoutNames().names; }

std::vector<KeyboardLayout> KeyboardLayouts::builtInLayouts() {
    std::vector<KeyboardLayout> out;
    // The reading order of the table: "123", "Ru", "En".
    for (int i : {2, 1, 0}) {
        const DefaultRow& r = kDefaultRows[i];
        out.push_back(makeLayout(r.code, CString(r.name), CString(r.alphabet), r.iconId, CString(r.fullName)));
    }
    return out;
}

bool KeyboardLayouts::readDatabase(const CString& path, std::vector<KeyboardLayout>& out) {
    CPath file(path);
    // A relative path is made absolute before the file is opened.
    file.makeAbsolute();
    CSQLiteDB db;
    db.open(file);
    // Each failure logs and returns false before anything is appended to `out`, so load then takes
    // the built-in list.
    if (!db.isOpen()) {
        platform::log_printf("KeyboardLayouts::load(%s): the file cannot be opened; the built-in layouts are used",
                             file.c_str());
        return false;
    }
    // A file without the table gets it created and filled with kDefaultRows in array order; an
    // existing table is read as it stands, even when it is empty.
    if (!db.tableExists(CString("Layouts"))) {
        int rc = db.execute(kCreateTable);
        for (const DefaultRow& r : kDefaultRows) {
            // The first failed statement stops the inserts, and rc carries its code to the check
            // below.
            if (!CSQLiteDB::ok(rc)) break;
            CSQLiteRecordset insert;
            if (!insert.prepare("INSERT INTO Layouts VALUES(?, ?, ?, ?, ?)", &db)) {
                // A failed prepare is recorded as SQLITE_ERROR so that the check below logs it and
                // fails.
                rc = SQLITE_ERROR;
                break;
            }
            insert.bindInt(1, r.code);
            insert.bindText(2, r.name);
            insert.bindText(3, r.alphabet);
            insert.bindInt(4, r.iconId);
            insert.bindText(5, r.fullName);
            rc = insert.step();
        }
        if (!CSQLiteDB::ok(rc)) {
            platform::log_printf("KeyboardLayouts::load(%s): the layouts cannot be written (%d); the built-in "
                                 "layouts are used",
                                 file.c_str(), rc);
            return false;
        }
    }
    CSQLiteRecordset counted;
    // A count query that opens but yields no row is treated as unreadable.
    if (!counted.open("SELECT count(*) FROM Layouts", &db) || counted.eof()) {
        platform::log_printf("KeyboardLayouts::load(%s): the layouts cannot be read; the built-in layouts are used",
                             file.c_str());
        return false;
    }
    const int64_t count = counted.columnInt64(0);
    // The count is closed before the ordered select opens on the same connection.
    counted.close();
    CSQLiteRecordset rows;
    if (!rows.open(kOrderedSelect, &db)) {
        platform::log_printf("KeyboardLayouts::load(%s): the layouts cannot be read; the built-in layouts are used",
                             file.c_str());
        return false;
    }
    // No more layouts than counted, whatever the rows say.
    for (int64_t i = 0; i < count && !rows.eof(); ++i, rows.next())
        out.push_back(makeLayout(int32_t(rows.columnInt64(0)), rows.columnText(1), rows.columnText(2),
                                 int32_t(rows.columnInt64(3)), rows.columnText(4)));
    return true;
}

void KeyboardLayouts::adopt(std::vector<KeyboardLayout> layouts) {
    // When several layouts are symbols, the last one wins; with none, m_SymbolsIndex stays -1.
    m_Layouts = std::move(layouts);
    m_SymbolsIndex = -1;
    for (size_t i = 0; i < m_Layouts.size(); ++i)
        if (m_Layouts[i].code == KeyboardLayout::symbols) m_SymbolsIndex = int32_t(i);
}

bool KeyboardLayouts::load(const CString& path, int32_t index) {
    std::vector<KeyboardLayout> read;
    // The file's layouts when they could be read, else the built-in three; the return value tells
    // load's caller which.
    const bool fromFile = readDatabase(path, read);
    adopt(fromFile ? std::move(read) : builtInLayouts());
    // The page is reset and the index clamped before the listener is told, so it sees the new
    // layout at page 0.
    m_Page = 0;
    m_Current = clampIndex(index);
    changed();
    return fromFile;
}

// With 3 layouts, 1 stays 1, while 5 and -1 both become 2; with no layouts, every index becomes
// -1.
int32_t KeyboardLayouts::clampIndex(int32_t index) const {
    // Compared unsigned: a negative index is beyond every layout too.
    return uint32_t(index) < uint32_t(count()) ? index : count() - 1;
}

void KeyboardLayouts::changed() {
    // Without a listener, changes go unreported.
    if (m_pListener) m_pListener->onKeyboardLayoutChanged(m_Current);
}

const KeyboardLayout* KeyboardLayouts::layout(int32_t index) const {
    // Unlike clampIndex, an index out of range gives null here rather than the last layout.
    return index >= 0 && index < count() ? &m_Layouts[size_t(index)] : nullptr;
}

const KeyboardLayout* KeyboardLayouts::select(int32_t index) {
    m_Current = clampIndex(index);
    m_Page = 0;
    platform::log_printf("KeyboardLayouts::select(%d): %s", int(m_Current), current() ? current()->name.c_str() : "none");
    changed();
    return current();
}

void KeyboardLayouts::selectByName(const CString& name) {
    // An unknown name selects the last layout, as an unknown index does in clampIndex; among equal
    // names, the first wins.
    int32_t found = count() - 1;
    for (int32_t i = 0; i < count(); ++i)
        if (m_Layouts[size_t(i)].name.view() == name.view()) {
            found = i;
            break;
        }
    m_Current = found;
    m_Page = 0;
    changed();
}

int32_t KeyboardLayouts::pageCount() const {
    const KeyboardLayout* l = current();
    if (!l) return 0;
    // The quotient plus 0.9 is truncated, so whole pages stay as they are and a part page counts
    // only when it is at least a tenth of a page: 1.2 pages give 2, and 1.05 pages give 1.
    return int32_t(uint32_t(float(l->rows.size()) / float(kRowsPerPage) + 0.9f));
}

int32_t KeyboardLayouts::nextPage() {
    const int32_t pages = pageCount();
    // With one page or none, the page stays; otherwise it wraps to 0 after the last.
    if (pages >= 2) m_Page = (m_Page + 1) % pages;
    platform::log_printf("KeyboardLayouts::nextPage(): page %d of %d", int(m_Page), int(pages));
    return m_Page;
}

void KeyboardLayouts::setAllowedChars(const CDynArray<int>& chars) {
    // Replaces the allowed list without recomputing the mask; the keys change only after
    // updateActiveKeyMask or activeKeyMask(true).
    m_Allowed.clear();
    for (int c : chars) m_Allowed.push_back(uint32_t(c));
}

void KeyboardLayouts::setAllowedChars(const std::vector<uint32_t>& chars) { m_Allowed = chars; }

void KeyboardLayouts::clearAllowedChars() {
    m_Allowed.clear();
    // The mask is set back to all keys directly, and the listener is not told.
    m_Mask = kAllKeys;
}

uint64_t KeyboardLayouts::activeKeyMask(bool recompute) {
    // With recompute false, the last mask is returned as it stands.
    if (recompute) updateActiveKeyMask();
    return m_Mask;
}

void KeyboardLayouts::updateActiveKeyMask() {
    const uint64_t previous = m_Mask;
    // An empty allowed list enables every key.
    uint64_t mask = kAllKeys;
    if (!m_Allowed.empty()) {
        mask = 0;
        // Keys and characters compared in lower case, one code point for
        // one, so that the indexes stay the keys' numbers.
        std::vector<uint32_t> keys;
        // With no current layout there are no keys, so allowing any character leaves the mask at
        // 0.
        if (const KeyboardLayout* l = current())
            for (const CString& row : l->rows)
                for (uint32_t ch : codePoints(row)) keys.push_back(platform::to_lower(ch));
        // Each allowed character sets the bit of its first matching key only, and a character with
        // no key sets nothing. With keys "QWE" and "w" allowed, the mask is 0b10.
        for (uint32_t allowed : m_Allowed) {
            const uint32_t ch = platform::to_lower(allowed);
            for (size_t i = 0; i < keys.size(); ++i)
                if (keys[i] == ch) {
                    // Keys past the mask's bits have none of their own.
                    if (i < 64) mask |= uint64_t(1) << i;
                    break;
                }
        }
    }
    m_Mask = mask;
    // The listener hears only real changes, with both the old and the new mask.
    if (mask != previous && m_pListener) m_pListener->onKeyboardKeysChanged(previous, mask);
}

bool KeyboardLayouts::isKeyEnabled(int32_t key) const {
    // Negative keys are never enabled, and keys from 64 up are enabled only while no characters
    // are restricted.
    if (key < 0) return false;
    if (key >= 64) return m_Allowed.empty();
    return (m_Mask >> key) & 1;
}

bool KeyboardLayouts::isMultiTap(int32_t index) const {
    // An index with no layout is not multiTap.
    const KeyboardLayout* l = layout(index);
    return l && l->code == KeyboardLayout::multiTap;
}

int32_t KeyboardLayouts::keyCount(int32_t index) const {
    const KeyboardLayout* l = layout(index);
    // An index with no layout has no keys.
    return l ? l->keyCount() : 0;
}

void KeyboardLayouts::notifyChar(uint32_t ch) {
    // Key events pass straight to the listener; nothing is kept here.
    if (m_pListener) m_pListener->onKeyboardChar(ch);
}

void KeyboardLayouts::notifyDelete(bool final) {
    if (m_pListener) m_pListener->onKeyboardDelete(final);
}

void KeyboardLayouts::notifyDeleteEnd() {
    if (m_pListener) m_pListener->onKeyboardDeleteEnd();
}

}  // namespace zozodi
