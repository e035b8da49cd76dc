#pragma once
// Where the result-on-the-map page keeps a bookmark: the bookmark screens
// implement it and the application installs it. Until one is installed the
// page's Add bookmark button stays hidden, so that no bookmark is taken that
// nothing stores.
#include "zozodi/base/CString.h"
#include "zozodi/host/CMapDataset.h"

namespace zozodi {

class IResultBookmarks {
public:
    virtual ~IResultBookmarks() = default;
    // Adds a bookmark named `name` at the place and shows it (on
    // "MainThread").
    virtual void addAndShow(GeoDegrees place, const CString& name) = 0;
};

// Null uninstalls; an installed keeper outlives its installation.
void set_result_bookmarks(IResultBookmarks* keeper);
IResultBookmarks* result_bookmarks();

}  // namespace zozodi
