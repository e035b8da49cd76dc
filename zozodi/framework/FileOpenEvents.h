#pragma once
// The events of the file-open dialog. A screen asks for a file by entering
// the dialog's root ("zozodi.file_open.root") with the shared request as
// the argument; the dialog answers by leaving its root with the shared
// answer as the argument, or leaves without one. They live here, below the
// screens, so that a caller needs no link to the dialog itself.
#include <cstdint>

#include "zozodi/base/CPath.h"
#include "zozodi/framework/CEvent.h"

namespace zozodi {

// "zozodi.event.init_file_open": what to list.
class CInitFileOpenEvent : public CEvent {
    ZOZODI_CLASS(CInitFileOpenEvent)
public:
    // Attribute bits: 1 files, 2 subfolders as well.
    enum : uint8_t { attrFiles = 1, attrFolders = 2 };

    CInitFileOpenEvent();

    void setFilter(const CString& filter) { m_Filter = filter; }
    void setAttributes(uint8_t attributes) { m_Attributes = attributes; }
    void setDirectory(const CPath& directory) { m_Directory = directory; }
    void setCurrentFile(const CPath& file) { m_CurrentFile = file; }

    CString m_Filter;        // extensions joined by '|'; empty or "*": every file
    // Empty: the program folder (the instance is made before the program
    // folder is known).
    CPath m_Directory;
    uint8_t m_Attributes = attrFiles;
    CPath m_CurrentFile;     // drawn highlighted
};

// "zozodi.event.get_filename": the answer, the chosen file's full path.
class CGetFileNameEvent : public CEvent {
    ZOZODI_CLASS(CGetFileNameEvent)
public:
    CGetFileNameEvent() { m_Flags |= flagStateMachine; }
    void setFileName(const CPath& path) { m_FileName = path; }
    CPath getFileName() const { return m_FileName; }

private:
    CPath m_FileName;
};

// "zozodi.event.found": the listing found at least one entry.
class CFileFoundEvent : public CEvent {
    ZOZODI_CLASS(CFileFoundEvent)
public:
    CFileFoundEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.not_found": the listing found nothing.
class CFileNotFoundEvent : public CEvent {
    ZOZODI_CLASS(CFileNotFoundEvent)
public:
    CFileNotFoundEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.change_dir": list another folder.
class CChangeDirEvent : public CEvent {
    ZOZODI_CLASS(CChangeDirEvent)
public:
    CChangeDirEvent() { m_Flags |= flagStateMachine; }
    CPath m_Directory;
};

// The one instance of each, made on first use and kept to the end of the
// run. The request is the callers' to fill in before they enter the
// dialog's root.
CInitFileOpenEvent& init_file_open_event();
CGetFileNameEvent& get_file_name_event();
const CRefPtr<CEvent>& file_found_event();
const CRefPtr<CEvent>& file_not_found_event();
CChangeDirEvent& change_dir_event();

// Asks the dialog for a file: fills in the shared request and enters the
// dialog's root with it. An empty folder lists the program folder.
void post_open_file_dialog(const CString& filter, uint8_t attributes, const CPath& folder, const CPath& currentFile);

}  // namespace zozodi
