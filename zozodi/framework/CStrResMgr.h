#pragma once
// Screen texts by text id ("T_ID_BACK"): the manager turns an id into the
// text of the current user-interface language. Languages come from JSON
// language files in "langres" or, when there are none, from strres.db (the
// text ids and the languages) with one database per language.
//
// Every resolved text is cached in an entry that lives as long as the
// manager; a text-id handle is a pointer to one. The manager is used from
// several threads (drawing, start-up, the language screen): its cache,
// statements and the language switch are guarded by one lock.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <json/value.h>

#include "zozodi/base/CPath.h"
#include "zozodi/base/CSQLiteDB.h"
#include "zozodi/base/CSQLiteRecordset.h"
#include "zozodi/base/CString.h"

namespace zozodi {

struct CStrResEntry {
    enum CaseMode { kAsIs = 0, kLower = 1, kUpper = 2 };
    // The text id exactly as asked for (it may carry "#" and a suffix).
    CString key;
    // The id of the text id in strres.db; 0 until looked up.
    int64_t stringId = 0;
    // Empty while not resolved.
    CString text;
    int caseMode = kAsIs;
};

struct CLanguageDescriptor {
    int64_t dbId = 0;  // row of "Langs"; 0 for a file language
    CString mapId;
    CString localeId;
    CString name;
    CPath dbPath;
    bool fallback = false;
    // The parsed file of a file language; null for a database language.
    std::unique_ptr<Json::Value> strings;
};

// Told after every language change.
class CStrResListener {
public:
    virtual ~CStrResListener() = default;
    virtual void languageChanged() = 0;

private:
    friend class CStrResMgr;
    CStrResListener* m_pNextListener = nullptr;
};

class CStrResMgr {
public:
    static constexpr int maxLanguages = 64;

    CStrResMgr();
    virtual ~CStrResMgr();
    CStrResMgr(const CStrResMgr&) = delete;
    CStrResMgr& operator=(const CStrResMgr&) = delete;

    static CStrResMgr& instance();

    // Builds the language list from "langres" or the strres.db file and
    // selects the current language.
    void init(const CPath& fileName);
    bool parseJsonLangFile(const CPath& path, CLanguageDescriptor& language);
    // An index outside the list is ignored.
    void setLanguage(int index);
    void getString(CStrResEntry*& out, const char* textId, int caseMode);
    CString loadString(CStrResEntry* entry);
    // The cached text, or the resolved one when there is none yet.
    CString entryText(CStrResEntry* entry);
    // The listener must live as long as the manager or be removed first.
    void addLanguageListener(CStrResListener* listener);
    // Nothing when the listener was not added. Safe during a notification,
    // also from inside a listener: a removed listener is not called again.
    void removeLanguageListener(CStrResListener* listener);
    // The first language marked as fallback, else the current one; null
    // without languages.
    const CLanguageDescriptor* getFallbackLanguage() const;
    void setVariant(const CString& variant);

    int count() const;
    int current() const;
    CString languageName(int index) const;
    CString localeId(int index) const;
    bool databaseMode() const;

private:
    void clearTexts();
    void notify();
    CStrResEntry* findOrCreate(const CString& key);
    void preload();
    bool lookupFile(const CLanguageDescriptor& language, const CString& key, CString& text) const;
    void loadFromDatabase(CStrResEntry* entry);

    mutable std::recursive_mutex m_Lock;
    CSQLiteDB m_StrResDb;
    CSQLiteDB m_LangDb;
    int m_nCount = 0;
    int m_nCurr = 0;
    std::vector<CLanguageDescriptor> m_Languages;
    std::map<CString, std::unique_ptr<CStrResEntry>> m_Entries;
    CStrResListener* m_pListeners = nullptr;
    // The notifications in progress, each with the listener it calls next;
    // a removal moves a walk that points at the removed listener past it.
    struct NotifyWalk {
        CStrResListener* next = nullptr;
        NotifyWalk* outer = nullptr;
    };
    NotifyWalk* m_pWalks = nullptr;
    CSQLiteRecordset m_FindId;
    CSQLiteRecordset m_InsertId;
    CSQLiteRecordset m_SelectText;
    bool m_bDatabaseMode = false;
    CString m_Variant;
};

// The text-id handles every screen uses; each creates the manager on first
// use.
using TextId = CStrResEntry*;
void make_text_id(TextId& handle, const char* textId, int caseMode = 0);
void release_text_id(TextId& handle);
// The empty text for a null handle; an id no language knows shows as itself.
CString text_id_string(TextId handle);
CString resolve_text_id(TextId handle);
// The text of an id, through a handle made and released for the call.
CString text_of_id(const char* textId);

}  // namespace zozodi
