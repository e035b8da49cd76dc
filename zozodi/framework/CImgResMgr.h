#pragma once
// Pictures by image id: imgres.db maps an id to an image file, which is
// loaded through the graph context once per id and kept for later drawings.
// Used by every drawing thread, so the cache and the database are guarded by
// one lock.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CSQLiteDB.h"
#include "zozodi/graphics/CGraphImage.h"

namespace zozodi {

class CGraphContext;

struct CImgResEntry {
    int64_t imageId = 0;
    // The "FileNames" row; 0 until found.
    int64_t dbId = 0;
    CRefPtr<CGraphImage> image;
};

class CImgResMgr {
public:
    CImgResMgr() = default;
    virtual ~CImgResMgr() = default;
    CImgResMgr(const CImgResMgr&) = delete;
    CImgResMgr& operator=(const CImgResMgr&) = delete;

    static CImgResMgr& instance();

    // Opens the database when the file exists (relative names below the
    // program folder).
    void init(const CPath& fileName);
    // 1 when the entry was created, 0 when it existed.
    int findOrInsert(CImgResEntry*& out, int64_t imageId);
    // Looks the entry's file up and loads it (again); null without a row.
    void getImage(CRefPtr<CGraphImage>& out, CGraphContext* gc, CImgResEntry* entry);
    // The entry's image, loading it when it has none yet.
    CRefPtr<CGraphImage> entryImage(CGraphContext* gc, CImgResEntry* entry);

private:
    std::recursive_mutex m_Lock;
    CSQLiteDB m_Db;
    std::map<int64_t, std::unique_ptr<CImgResEntry>> m_Entries;
};

// The image handles screens hold; each creates the manager on first use.
using ImageId = CImgResEntry*;
void make_image_id(ImageId& handle, int64_t imageId);
// Null for a null handle or an id without an image.
CRefPtr<CGraphImage> image_id_image(ImageId handle, CGraphContext* gc);
void release_image_id(ImageId& handle);

}  // namespace zozodi
