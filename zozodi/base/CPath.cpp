/*
 * Path helpers that split at the last '\'. Every constructor and assignment runs
 * normalise_slashes, so the search for '\' also finds separators that were written as '/'.
 */
#include "zozodi/base/CPath.h"

#include "zozodi/base/FileSystem.h"

namespace zozodi {

void normalise_slashes(CString& path) {
    // The search skips the replace for paths that contain no '/'.
    if (path.findChar('/') != CString::npos) path.replace('/', '\\');
}

CPath::CPath(const char* text) : CString(text) { normalise_slashes(*this); }
CPath::CPath(const char16_t* text) : CString(text) { normalise_slashes(*this); }
CPath::CPath(const CString& text) : CString(text) { normalise_slashes(*this); }

CPath& CPath::operator=(const CString& text) {
    CString::operator=(text);
    normalise_slashes(*this);
    return *this;
}

CString CPath::getFileName() const {
    size_t slash = reverseFind('\\');
    return slash == npos ? CString(*this) : substr(slash + 1);
}

CString CPath::getDirectory() const {
    size_t slash = reverseFind('\\');
    return slash == npos ? CString() : substr(0, slash);
}

void CPath::removeFileName() {
    size_t slash = reverseFind('\\');
    if (slash == npos)
        clear();
    else
        erase(slash);
}

void CPath::setFileName(const CString& name) {
    size_t slash = reverseFind('\\');
    if (slash == npos) {
        *this = name;
        return;
    }
    erase(slash);
    if (name.empty()) return;
    // The new name is normalised too, and a '\' is added unless it starts with one. "maps\a.ndb"
    // with "b.ndb" becomes "maps\b.ndb".
    CPath turned(name);
    if (turned.charAt(0) != '\\') appendChar('\\');
    *this += turned;
}

CString CPath::getExtension() const {
    size_t dot = reverseFind('.');
    if (dot == npos) return CString();
    size_t slash = reverseFind('\\');
    // A dot before the last '\' belongs to a folder: "v2.0\city" has no extension, while "a\b.ndb"
    // gives "ndb".
    if (slash != npos && slash > dot) return CString();
    return substr(dot + 1);
}

void CPath::addExtension(const CString& extension) {
    if (extension.empty()) return;
    appendChar('.');
    *this += extension;
}

void CPath::append(const CString& component) {
    if (component.empty()) return;
    CPath turned(component);
    if (empty()) {
        *this = turned;
        return;
    }
    // Adds a '\' only when neither side has one.
    if (charAt(length() - 1) != '\\' && turned.charAt(0) != '\\') appendChar('\\');
    *this += turned;
}

void CPath::makeAbsolute() {
    if (charAt(0) == '\\') return;
    // "maps" becomes the program folder, then '\', then "maps".
    CPath absolute = getAppDirectory();
    absolute.appendChar('\\');
    absolute += *this;
    *this = absolute;
}

}  // namespace zozodi
