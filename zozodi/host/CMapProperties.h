#pragma once
// CMapProperties: what the catalogue shows of one map file, read from the
// "props" of the file's metadata in the user-interface language. Reading
// opens the file in the store when it is not open yet and closes it again;
// a file that is already open (the navigator's map, a map a client opened
// beside it) stays open.
#include "navcore/shared_ptr.h"
#include "zozodi/base/CString.h"

namespace navcore {
class Global_dataset;
}

namespace zozodi {

// The current user-interface language's code ("en_US"); empty without
// languages.
CString current_language_code();

class CMapProperties {
public:
    // Where the properties come from: the dataset whose pager opens the file
    // (the engine's when null) and the language (the user interface's when
    // empty).
    struct Source {
        navcore::Shared_ptr<navcore::Global_dataset> dataset;
        CString language;
    };

    CMapProperties() = default;
    // Reads the file; a file that cannot be read keeps the file name part
    // of the path as its name.
    explicit CMapProperties(const CString& path, const Source& source = {});

    // Fills the record from the file's metadata; false when the file cannot
    // be opened or its name cannot be read (other keys that cannot be read
    // are only logged and stay empty).
    bool open(const CString& path, const Source& source = {});

    CString m_Path;
    CString m_ExtMapId;
    bool m_bOpened = false;
    CString m_Name;
    CString m_Supplier;
    CString m_Copyright;
    CString m_Coverage;
    CString m_Description;
    CString m_SourceDate;
    CString m_ReleaseDate;
};

}  // namespace zozodi
