#pragma once
// The bookmark store: the user's bookmarks in "bookmarks.db" (table
// "bmmain"), held in memory as one list sorted by the bytes of the names
// (a prefix first, equal names in the order they came), which is the order
// SQLite's "ORDER BY name" gives.
//
// Saving is all or nothing: the pending changes (rows to delete, modified
// bookmarks) go into one transaction, and only once it has committed do
// new bookmarks take their row ids and lose their modified flag. A save
// that fails in any step rolls back and keeps every change for the next
// one. A damaged file is set aside by the database wrapper and the store
// writes everything it holds into the new one; a file that cannot be used
// (locked, unreadable) is left alone and the store runs from memory,
// trying again at each save. docs/bookmarks.md has the table and the
// protocol.
//
// Thread use: the screens call on the main thread, the start-up opens on
// its own thread, the autosave saves on its thread. Every change holds the
// store's recursive lock; the list's links are also guarded by the field
// lock (BookmarkFieldLock.h), so walking the list needs no store lock.
#include <cstdint>
#include <vector>

#include "navcore/mutex.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/CSQLiteDB.h"
#include "zozodi/base/CSQLiteRecordset.h"
#include "zozodi/bookmarks/AutosaveThread.h"
#include "zozodi/bookmarks/CBookmark.h"
#include "zozodi/route/RoutePoint.h"

namespace zozodi {

class CBookmarks {
public:
    // The program's store, made on first use.
    static CBookmarks& instance();

    CBookmarks();
    virtual ~CBookmarks();
    CBookmarks(const CBookmarks&) = delete;
    CBookmarks& operator=(const CBookmarks&) = delete;

    // Imports the old "waypoints.wpa" once, then opens the database at
    // `path` (below the program folder unless absolute), creating the table
    // when missing, and loads the list. Called once, before the autosave.
    void open(const CString& path);

    // The head of the list; null when empty.
    CRefPtr<CBookmark> first() const;
    // A new bookmark at its sorted place, behind those of an equal name;
    // the whole store is saved at once.
    CRefPtr<CBookmark> add(RoutePoint position, const CString& name);
    // Renames and moves the bookmark to its sorted place; written at the
    // next save.
    void rename(const CRefPtr<CBookmark>& bookmark, const CString& name);
    // Takes the bookmark (that very object) out of the list at once; its row
    // goes at this or a later save.
    void remove(const CRefPtr<CBookmark>& bookmark);
    // True when every change is in the file.
    bool save();
    // Above 0 starts the "AutosaveBookmarks" thread, or retimes it; 0 or
    // below stops it and waits for it to end.
    void setAutosaveInterval(float seconds);

    // For tests and the close's log.
    size_t count() const;
    CRefPtr<CAutosaveRunnable> autosave() const { return m_Autosave.runnable(); }
    unsigned autosaveThreadsStarted() const { return m_Autosave.started(); }
    // The connection, for tests that provoke failures through it; used
    // only on the thread that also saves.
    CSQLiteDB& database() { return m_Db; }
    navcore::CMutex& lock() const { return m_Lock; }

private:
    // All below run with m_Lock held.
    bool connect();
    bool checkColumns();
    bool createTable();
    void load();
    bool prepareStatements();
    bool noticeReplacement();
    bool writePending();
    void relinkSorted(CBookmark* bookmark);
    void unlink(CBookmark* bookmark);
    void linkAtTail(CBookmark* bookmark);
    void clearList();
    void trySave();

    mutable navcore::CMutex m_Lock;
    CRefPtr<CBookmark> m_Head;
    CRefPtr<CBookmark> m_Tail;
    size_t m_Count = 0;
    CPath m_Path;
    bool m_Opened = false;
    CSQLiteDB m_Db;
    CSQLiteRecordset m_Update;
    CSQLiteRecordset m_Insert;
    CSQLiteRecordset m_Delete;
    // The table is there and the statements are prepared.
    bool m_Ready = false;
    // The table's rows are in the list (or there was no table to read).
    bool m_Loaded = false;
    bool m_UnusableLogged = false;
    unsigned m_SeenReplacements = 0;
    // Rows whose bookmarks left the list and that no save has deleted yet.
    std::vector<int64_t> m_PendingDeletes;
    AutosaveThread m_Autosave{"AutosaveBookmarks"};
};

}  // namespace zozodi
