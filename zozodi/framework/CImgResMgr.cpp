/*
 * Keeps one entry per image id and fills its image lazily. entryImage returns the cached image or
 * calls getImage, which finds the FileNames row once and then loads the PNG it names. Every member
 * takes the same recursive lock, so entryImage can call getImage while it holds the lock.
 */
#include "zozodi/framework/CImgResMgr.h"

#include "zozodi/base/CSQLiteRecordset.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

using RecursiveGuard = std::lock_guard<std::recursive_mutex>;

CImgResMgr& CImgResMgr::instance() {
    static CImgResMgr manager;
    return manager;
}

void CImgResMgr::init(const CPath& fileName) {
    RecursiveGuard guard(m_Lock);
    CPath path = fileName;
    path.makeAbsolute();
    // Closing first means that a second init with a missing file leaves no database open.
    m_Db.close();
    if (file_exists(path)) m_Db.open(path);
}

int CImgResMgr::findOrInsert(CImgResEntry*& out, int64_t imageId) {
    RecursiveGuard guard(m_Lock);
    // operator[] adds an empty slot for a new id. Nothing here removes entries, so the pointers
    // handed out as handles stay valid.
    auto& slot = m_Entries[imageId];
    int created = 0;
    if (!slot) {
        slot = std::make_unique<CImgResEntry>();
        slot->imageId = imageId;
        created = 1;
    }
    out = slot.get();
    return created;
}

void CImgResMgr::getImage(CRefPtr<CGraphImage>& out, CGraphContext* gc, CImgResEntry* entry) {
    RecursiveGuard guard(m_Lock);
    if (m_Db.isOpen() && m_Db.tableExists("FileNames")) {
        // dbId is cached, so the id lookup runs once per entry; a missing row leaves it 0, and the
        // next call tries again.
        if (entry->dbId == 0) {
            CSQLiteRecordset find;
            if (find.prepare("SELECT id FROM FileNames WHERE intid=?", &m_Db)) {
                find.bindInt64(1, entry->imageId);
                if (find.next() == SQLITE_ROW) entry->dbId = find.columnInt64(0);
            }
        }
        if (entry->dbId != 0) {
            CSQLiteRecordset file;
            if (file.prepare("SELECT filename FROM FileNames WHERE id=?", &m_Db)) {
                file.bindInt64(1, entry->dbId);
                // Without a graph context nothing loads, and the entry's earlier image is
                // returned.
                if (file.next() == SQLITE_ROW && gc) {
                    CPath path(file.columnText(0));  // '/' becomes '\'
                    entry->image = gc->loadImage(path, kImagePng);
                }
            }
        }
    }
    out = entry->image;
}

CRefPtr<CGraphImage> CImgResMgr::entryImage(CGraphContext* gc, CImgResEntry* entry) {
    RecursiveGuard guard(m_Lock);
    if (entry->image) return entry->image;
    CRefPtr<CGraphImage> image;
    getImage(image, gc, entry);
    return image;
}

void make_image_id(ImageId& handle, int64_t imageId) {
    handle = nullptr;
    CImgResMgr::instance().findOrInsert(handle, imageId);
}

CRefPtr<CGraphImage> image_id_image(ImageId handle, CGraphContext* gc) {
    if (!handle) return nullptr;
    return CImgResMgr::instance().entryImage(gc, handle);
}

// Clears only the handle; the entry stays in the manager.
void release_image_id(ImageId& handle) { handle = nullptr; }

}  // namespace zozodi
