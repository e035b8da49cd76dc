#pragma once
// A CString that names a file. Paths always use '\' (every constructor and
// assignment turns '/' into '\'); a path is a directory part and a file
// name separated by the last '\'. The file layer maps them to Linux paths
// (platform/paths.h).
#include "zozodi/base/CString.h"

namespace zozodi {

class CPath : public CString {
public:
    CPath() noexcept = default;
    CPath(const char* text);
    CPath(const char16_t* text);
    CPath(const CString& text);
    CPath& operator=(const CString& text);
    CPath& operator=(const char* text) { return *this = CPath(text); }

    // The part after the last '\' (the whole path when there is none).
    CString getFileName() const;
    // The part before the last '\' (empty when there is none).
    CString getDirectory() const;
    // Cuts at the last '\' (the path becomes empty when there is none).
    void removeFileName();
    // Replaces the file name; with no '\' the path becomes `name`.
    void setFileName(const CString& name);
    // The part after the last '.', or empty when there is none or a '\'
    // follows it.
    CString getExtension() const;
    // Appends '.' and `extension` unless it is empty.
    void addExtension(const CString& extension);
    // Joins a component with one '\' between, unless the path ends or the
    // component starts with '\' (both having it gives two).
    void append(const CString& component);
    // A path that does not start with '\' is put below the program folder;
    // an empty one becomes the program folder followed by '\'.
    void makeAbsolute();
};

// Every '/' becomes '\', in place.
void normalise_slashes(CString& path);

}  // namespace zozodi
