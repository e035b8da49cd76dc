/*
 * Resolves text ids to texts of the current language in one of two modes. init first parses the
 * JSON language files in "langres" and sorts them by locale; only when none parse does it open
 * strres.db, read its "Langs" table and give each language its own database. getString creates
 * entries that stay in m_Entries for the manager's life. loadString fills them lazily, either
 * through the prepared statements or from the parsed JSON with fallback languages. setLanguage
 * clears the cached texts and then tells the listeners outside the lock.
 */
#include "zozodi/framework/CStrResMgr.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <json/reader.h>

#include "platform/log.h"
#include "platform/regular_file.h"
#include "zozodi/base/CDirIterator.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/base/JsonReader.h"

namespace zozodi {
namespace {

using RecursiveGuard = std::lock_guard<std::recursive_mutex>;

// Maps a "Langs" database name to its locale id. A name not in the table serves as its own locale
// id, so "xyzres" stays "xyzres".
CString localeOfLangDb(const CString& langdb) {
    static const struct {
        const char* langdb;
        const char* locale;
    } table[] = {{"engres", "en_US"}, {"uzbres", "uz_UZ"}, {"byres", "be_BY"}, {"gerres", "de_DE"},
                 {"kazres", "kk_KZ"}, {"greres", "el_GR"}, {"rusres", "ru_RU"}, {"ukrres", "uk_UA"}};
    for (const auto& row : table)
        if (langdb == row.langdb) return CString(row.locale);
    return langdb;
}

// Puts the listed locales first, in list order ("01" for ru_RU up to "08" for el_GR). Every other
// locale follows, in alphabetical order of its id, because "1…" compares after "0…".
std::string sortKey(const CString& locale) {
    static const char* const order[] = {"ru_RU", "en_US", "be_BY", "uk_UA", "uz_UZ", "kk_KZ", "de_DE", "el_GR"};
    for (size_t i = 0; i < std::size(order); ++i)
        if (locale == order[i]) return "0" + std::to_string(i + 1);
    return "1" + locale.str();
}

}  // namespace

CStrResMgr::CStrResMgr() = default;

// Closes the statements before the databases they were prepared on, in the same order as init.
CStrResMgr::~CStrResMgr() {
    m_FindId.close();
    m_InsertId.close();
    m_SelectText.close();
    m_LangDb.close();
    m_StrResDb.close();
}

// Created on the first call; a function-local static is initialised only once, even when several
// threads make the first call.
CStrResMgr& CStrResMgr::instance() {
    static CStrResMgr manager;
    return manager;
}

// language.strings is reset first, so a failed parse leaves no parsed file behind. A file counts
// only when it is an object whose "Usage" is "UI language", with string "Locale id" and "Language
// name" members and an object "Strings". "Use as fallback language" counts only when it is the
// boolean true.
bool CStrResMgr::parseJsonLangFile(const CPath& path, CLanguageDescriptor& language) {
    language.strings.reset();
    std::string text;
    if (!platform::read_regular_file(native_path(path), text)) return false;
    // The tree is parsed into a heap value so that it can be moved into the descriptor whole;
    // lookupFile searches it later.
    auto value = std::make_unique<Json::Value>();
    std::string errors;
    if (!readJsonText(text, *value, &errors)) {
        platform::log_printf("CStrResMgr: %s does not parse: %s", path.c_str(), errors.c_str());
        return false;
    }
    const Json::Value& v = *value;
    if (!v.isObject() || !v["Usage"].isString() || v["Usage"].asString() != "UI language" ||
        !v["Locale id"].isString() || !v["Language name"].isString() || !v["Strings"].isObject()) {
        platform::log_printf("CStrResMgr: %s is not a language file", path.c_str());
        return false;
    }
    language.dbId = 0;
    language.localeId = CString::fromBytes(v["Locale id"].asString());
    language.name = CString::fromBytes(v["Language name"].asString());
    const Json::Value& fallback = v["Use as fallback language"];
    language.fallback = fallback.isBool() && fallback.asBool();
    language.strings = std::move(value);
    return true;
}

void CStrResMgr::init(const CPath& fileName) {
    RecursiveGuard guard(m_Lock);
    m_FindId.close();
    m_InsertId.close();
    m_SelectText.close();
    m_LangDb.close();
    m_StrResDb.close();
    m_bDatabaseMode = false;
    // Entries are kept, not erased, because TextId handles point at them. Only their text and
    // database id are reset for the new language list.
    for (auto& [key, entry] : m_Entries) {
        entry->text.clear();
        entry->stringId = 0;
    }
    m_Languages.clear();
    // resize after clear leaves maxLanguages default descriptors; m_nCount counts how many of them
    // are filled.
    m_Languages.resize(maxLanguages);
    m_nCount = 0;
    CPath strres = fileName;
    strres.makeAbsolute();
    CPath folder("langres");
    folder.makeAbsolute();
    // The directory test is repeated because the creation can fail.
    if (!is_directory(folder)) create_directory(folder);

    if (is_directory(folder)) {
        for (CDirIterator it(folder, "lang", true, 0); it.valid(); it.next()) {
            // Files past maxLanguages are logged and skipped without being parsed.
            if (m_nCount >= maxLanguages) {
                platform::log_printf("CStrResMgr: more than %d language files; %s is ignored", maxLanguages,
                                     it.entryPath().c_str());
                continue;
            }
            // A file that fails to parse leaves its slot unfilled, so the next file reuses that
            // slot.
            if (parseJsonLangFile(it.entryPath(), m_Languages[m_nCount])) ++m_nCount;
        }
        // Being a stable sort, it keeps languages with equal keys in the order the directory gave
        // them.
        std::stable_sort(m_Languages.begin(), m_Languages.begin() + m_nCount,
                         [](const CLanguageDescriptor& a, const CLanguageDescriptor& b) {
                             return sortKey(a.localeId) < sortKey(b.localeId);
                         });
    }
    // File languages take precedence: when there is at least one, strres.db is not opened. An
    // earlier index is kept when it is still in range; otherwise the first language is chosen.
    if (m_nCount > 0) {
        setLanguage(m_nCurr < m_nCount ? m_nCurr : 0);
        return;
    }
    // Without language files and without strres.db there are no languages, and every id shows as
    // itself.
    if (!file_exists(strres)) return;
    m_StrResDb.open(strres);
    m_bDatabaseMode = m_StrResDb.tableExists("Strings");
    if (m_bDatabaseMode) {
        // Both statements stay prepared and are reused by loadFromDatabase through reset and bind.
        m_FindId.prepare("SELECT id FROM Strings WHERE strid=?", &m_StrResDb);
        m_InsertId.prepare("INSERT INTO Strings (strid) VALUES (?)", &m_StrResDb);
    }
    if (!m_StrResDb.tableExists("Langs")) return;
    CSQLiteRecordset langs("SELECT id,name,langdb,map_id FROM Langs ORDER BY id", &m_StrResDb);
    // Rows past maxLanguages are left unread, which leaves the recordset short of its end; the log
    // below detects that.
    for (; !langs.eof() && m_nCount < maxLanguages; langs.next()) {
        CLanguageDescriptor& language = m_Languages[m_nCount++];
        language.dbId = langs.columnInt64(0);
        language.name = langs.columnText(1);
        CString langdb = langs.columnText(2);
        language.localeId = localeOfLangDb(langdb);
        // The language database path is the langdb name with the extension "db" added, made
        // absolute the same way as strres.db.
        CPath path(langdb);
        path.addExtension("db");
        path.makeAbsolute();
        language.dbPath = path;
        language.mapId = langs.columnText(3);
    }
    if (!langs.eof()) platform::log_printf("CStrResMgr: more than %d languages in Langs; the rest are ignored", maxLanguages);
    if (m_nCount > 0) setLanguage(m_nCurr < m_nCount ? m_nCurr : 0);
}

// The caller holds the lock. stringId is kept because an id's row in strres.db does not depend on
// the language; only the text is looked up again.
void CStrResMgr::clearTexts() {
    for (auto& [key, entry] : m_Entries) entry->text.clear();
}

// Listeners may call back into the manager or remove listeners while a notification runs. The walk
// record on m_pWalks holds the next listener to call and is read and advanced under the lock, one
// listener at a time.
void CStrResMgr::notify() {
    // The chain is read under the lock, the listeners are called outside it.
    NotifyWalk walk;
    {
        RecursiveGuard guard(m_Lock);
        // A listener added after this point goes in at the head, so this walk does not reach it.
        walk.next = m_pListeners;
        walk.outer = m_pWalks;
        m_pWalks = &walk;
    }
    // Takes this walk off m_pWalks on every exit, including an exception thrown by a listener. It
    // searches the list rather than popping the head, because notifications on other threads may
    // have pushed walks after this one.
    struct Unlink {
        CStrResMgr& mgr;
        NotifyWalk& walk;
        ~Unlink() {
            RecursiveGuard guard(mgr.m_Lock);
            for (NotifyWalk** link = &mgr.m_pWalks; *link; link = &(*link)->outer) {
                if (*link != &walk) continue;
                *link = walk.outer;
                break;
            }
        }
    } unlink{*this, walk};
    for (;;) {
        CStrResListener* listener;
        {
            RecursiveGuard guard(m_Lock);
            listener = walk.next;
            if (!listener) break;
            walk.next = listener->m_pNextListener;
        }
        listener->languageChanged();
    }
}

// A file language only needs its cached texts cleared. A database language reopens m_LangDb,
// prepares m_SelectText again and preloads the texts. When the database file is missing, nothing
// changes and no listener is told.
void CStrResMgr::setLanguage(int index) {
    {
        RecursiveGuard guard(m_Lock);
        if (index < 0 || index >= m_nCount) return;
        CLanguageDescriptor& language = m_Languages[index];
        if (language.strings) {
            m_nCurr = index;
            clearTexts();
        } else {
            if (!file_exists(language.dbPath)) return;
            m_SelectText.close();
            m_LangDb.close();
            // m_nCurr changes only once the database file is known to exist.
            m_nCurr = index;
            m_LangDb.open(language.dbPath);
            m_bDatabaseMode = m_StrResDb.tableExists("Strings") && m_LangDb.tableExists("Strings");
            if (m_bDatabaseMode) m_SelectText.prepare("SELECT str FROM Strings WHERE id=?", &m_LangDb);
            clearTexts();
            preload();
        }
    }
    // Outside the lock: listeners redraw, which resolves texts on other
    // threads' behalf too.
    notify();
}

// Fills the entries in one merge pass: both queries are ordered by id, so the text cursor only
// moves forward. With ids 1, 2, 4 and texts 1, 3, 4, id 1 gets its text, id 2 gets none, and id 4
// skips text 3 and gets its own. Every id in strres.db gets an entry, not only the ids that were
// asked for.
void CStrResMgr::preload() {
    if (!m_bDatabaseMode) return;
    CSQLiteRecordset ids("SELECT id,strid FROM Strings ORDER BY id", &m_StrResDb);
    CSQLiteRecordset texts("SELECT id,str FROM Strings ORDER BY id", &m_LangDb);
    for (; !ids.eof(); ids.next()) {
        int64_t id = ids.columnInt64(0);
        CStrResEntry* entry = findOrCreate(ids.columnText(1));
        entry->stringId = id;
        while (!texts.eof() && texts.columnInt64(0) < id) texts.next();
        if (!texts.eof() && texts.columnInt64(0) == id) entry->text = texts.columnText(1);
    }
}

// Each entry is a heap object owned by the map and never erased, so the returned pointer stays
// valid for the manager's life.
CStrResEntry* CStrResMgr::findOrCreate(const CString& key) {
    auto& slot = m_Entries[key];
    if (!slot) {
        slot = std::make_unique<CStrResEntry>();
        slot->key = key;
    }
    return slot.get();
}

// A null textId gets the entry of the empty key. caseMode is stored on the entry that every handle
// of the same id shares, so the latest request decides it for all of them.
void CStrResMgr::getString(CStrResEntry*& out, const char* textId, int caseMode) {
    RecursiveGuard guard(m_Lock);
    CStrResEntry* entry = findOrCreate(CString(textId ? textId : ""));
    entry->caseMode = caseMode;
    out = entry;
}

// The caller holds the lock. On first use the key is split at its first "#". The part before it is
// looked up, and a suffix of "lowercase" or "uppercase", in any case, sets the case mode:
// "T_ID_BACK#Uppercase" looks up T_ID_BACK and upper-cases its text.
void CStrResMgr::loadFromDatabase(CStrResEntry* entry) {
    if (entry->stringId == 0) {
        CString lookup = entry->key;
        size_t hash = entry->key.findChar('#');
        if (hash != CString::npos) {
            lookup = entry->key.substr(0, hash);
            CString suffix = entry->key.substr(hash + 1);
            suffix.makeLower();
            if (suffix == "lowercase") entry->caseMode = CStrResEntry::kLower;
            if (suffix == "uppercase") entry->caseMode = CStrResEntry::kUpper;
        }
        // Each statement is reset before it is bound and again after use, so the next call finds
        // it ready even when it stopped partway through a result.
        m_FindId.reset();
        m_FindId.bindText(1, lookup);
        if (m_FindId.next() == SQLITE_ROW) entry->stringId = m_FindId.columnInt64(0);
        m_FindId.reset();
        // stringId stays 0 after the insert, so this call leaves the text empty; a later lookup
        // finds the inserted row.
        if (entry->stringId == 0) {
            // strres.db collects every text id the program asked for.
            m_InsertId.reset();
            m_InsertId.bindText(1, lookup);
            m_InsertId.next();
            m_InsertId.reset();
        }
    }
    if (entry->stringId == 0) return;
    m_SelectText.reset();
    m_SelectText.bindInt64(1, entry->stringId);
    // When no text row exists, the text stays empty and loadString shows the key instead.
    if (m_SelectText.next() == SQLITE_ROW) entry->text = m_SelectText.columnText(0);
    m_SelectText.reset();
    if (entry->caseMode == CStrResEntry::kUpper) entry->text.makeUpper();
    if (entry->caseMode == CStrResEntry::kLower) entry->text.makeLower();
}

bool CStrResMgr::lookupFile(const CLanguageDescriptor& language, const CString& key, CString& text) const {
    if (!language.strings) return false;
    // Through a const reference: a missing member must not be added.
    const Json::Value& root = *language.strings;
    const Json::Value& strings = root["Strings"];
    // The variant form is tried before the bare key, and only string members count. With the
    // variant "short", "T_ID_BACK#short" wins over "T_ID_BACK".
    for (const std::string& name : {key.str() + "#" + m_Variant.str(), key.str()}) {
        const Json::Value& member = strings[name];
        if (member.isString()) {
            text = CString::fromBytes(member.asString());
            return true;
        }
    }
    return false;
}

CString CStrResMgr::loadString(CStrResEntry* entry) {
    RecursiveGuard guard(m_Lock);
    // Resolved afresh: a text kept from an earlier try (the id itself) must
    // not be case-converted or shadow a text found now.
    entry->text.clear();
    // In database mode only the databases are consulted. Otherwise the current language's file is
    // tried first, then each fallback language in list order until one has the id.
    if (m_bDatabaseMode) {
        loadFromDatabase(entry);
    } else if (m_nCount > 0) {
        if (!lookupFile(m_Languages[m_nCurr], entry->key, entry->text)) {
            for (int i = 0; i < m_nCount; ++i)
                if (m_Languages[i].fallback && lookupFile(m_Languages[i], entry->key, entry->text)) break;
        }
    }
    // When no source has the id, the key itself becomes the text.
    if (entry->text.empty()) entry->text = entry->key;
    return entry->text;
}

CString CStrResMgr::entryText(CStrResEntry* entry) {
    RecursiveGuard guard(m_Lock);
    // Only an empty text triggers a lookup, so after clearTexts the next call resolves against the
    // new language.
    if (!entry->text.empty()) return entry->text;
    return loadString(entry);
}

void CStrResMgr::addLanguageListener(CStrResListener* listener) {
    RecursiveGuard guard(m_Lock);
    // The listener is pushed at the head, so the newest listener is called first.
    listener->m_pNextListener = m_pListeners;
    m_pListeners = listener;
}

void CStrResMgr::removeLanguageListener(CStrResListener* listener) {
    RecursiveGuard guard(m_Lock);
    for (CStrResListener** link = &m_pListeners; *link; link = &(*link)->m_pNextListener) {
        if (*link != listener) continue;
        *link = listener->m_pNextListener;
        for (NotifyWalk* walk = m_pWalks; walk; walk = walk->outer)
            if (walk->next == listener) walk->next = listener->m_pNextListener;
        // Cleared so that the removed listener keeps no pointer into the list.
        listener->m_pNextListener = nullptr;
        return;
    }
}

const CLanguageDescriptor* CStrResMgr::getFallbackLanguage() const {
    RecursiveGuard guard(m_Lock);
    for (int i = 0; i < m_nCount; ++i)
        if (m_Languages[i].fallback) return &m_Languages[i];
    return m_nCount > 0 ? &m_Languages[m_nCurr] : nullptr;
}

// This affects file-language lookups only, and only texts resolved after the change; cached texts
// keep the old variant until they are cleared.
void CStrResMgr::setVariant(const CString& variant) {
    RecursiveGuard guard(m_Lock);
    m_Variant = variant;
}

int CStrResMgr::count() const {
    RecursiveGuard guard(m_Lock);
    return m_nCount;
}

int CStrResMgr::current() const {
    RecursiveGuard guard(m_Lock);
    return m_nCurr;
}

CString CStrResMgr::languageName(int index) const {
    RecursiveGuard guard(m_Lock);
    return index >= 0 && index < m_nCount ? m_Languages[index].name : CString();
}

CString CStrResMgr::localeId(int index) const {
    RecursiveGuard guard(m_Lock);
    return index >= 0 && index < m_nCount ? m_Languages[index].localeId : CString();
}

bool CStrResMgr::databaseMode() const {
    RecursiveGuard guard(m_Lock);
    return m_bDatabaseMode;
}

void make_text_id(TextId& handle, const char* textId, int caseMode) {
    handle = nullptr;
    CStrResMgr::instance().getString(handle, textId, caseMode);
}

// There is nothing to free, because the manager owns every entry; releasing only clears the
// handle.
void release_text_id(TextId& handle) { handle = nullptr; }

// Returns the cached text when there is one; resolve_text_id below always resolves again.
CString text_id_string(TextId handle) {
    if (!handle) return CString();
    return CStrResMgr::instance().entryText(handle);
}

CString resolve_text_id(TextId handle) { return handle ? CStrResMgr::instance().loadString(handle) : CString(); }

// The entry created for the id stays in the manager's cache after the call.
CString text_of_id(const char* textId) {
    TextId handle = nullptr;
    make_text_id(handle, textId);
    CString text = text_id_string(handle);
    release_text_id(handle);
    return text;
}

}  // namespace zozodi
