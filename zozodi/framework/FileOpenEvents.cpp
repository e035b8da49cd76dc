/*
 * Registers the five file-open event classes under their names and keeps one shared instance of
 * each, held in a navcore global object keyed by the class name. The accessors return either the
 * typed instance or its shared pointer. post_open_file_dialog fills the request instance and
 * enters the dialog's root with that same pointer, so the dialog reads the fields the caller just
 * wrote. A second request made before the dialog reads the first overwrites it.
 */
#include "zozodi/framework/FileOpenEvents.h"

#include "navcore/global_object.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CClassInfo.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CInitFileOpenEvent, CEvent, "zozodi.event.init_file_open")
ZOZODI_REGISTER_CLASS(CGetFileNameEvent, CEvent, "zozodi.event.get_filename")
ZOZODI_REGISTER_CLASS(CFileFoundEvent, CEvent, "zozodi.event.found")
ZOZODI_REGISTER_CLASS(CFileNotFoundEvent, CEvent, "zozodi.event.not_found")
ZOZODI_REGISTER_CLASS(CChangeDirEvent, CEvent, "zozodi.event.change_dir")

CInitFileOpenEvent::CInitFileOpenEvent() { m_Flags |= flagStateMachine; }

namespace {

// The class record is made before the instance, so that it is gone only
// after the instance has been disposed of through it at exit.
template <class T>
const CRefPtr<CEvent>& sharedFileEvent() {
    // A function-local static per T, so the first call from anywhere builds it, whichever file
    // comes first.
    static navcore::Global_object<CRefPtr<CEvent>> instance(T::classInfo().name, new T());
    return *instance;
}

template <class T>
T& sharedAs() {
    // The cast holds because the pointer stored for T was made with new T.
    return *static_cast<T*>(sharedFileEvent<T>().get());
}

// Calling every accessor here builds all five instances while this file is statically initialised,
// not only on first use elsewhere.
[[maybe_unused]] const bool s_sharedInstancesBuilt =
    (init_file_open_event(), get_file_name_event(), file_found_event(), file_not_found_event(), change_dir_event(),
     true);

}  // namespace

CInitFileOpenEvent& init_file_open_event() { return sharedAs<CInitFileOpenEvent>(); }
CGetFileNameEvent& get_file_name_event() { return sharedAs<CGetFileNameEvent>(); }
const CRefPtr<CEvent>& file_found_event() { return sharedFileEvent<CFileFoundEvent>(); }
const CRefPtr<CEvent>& file_not_found_event() { return sharedFileEvent<CFileNotFoundEvent>(); }
CChangeDirEvent& change_dir_event() { return sharedAs<CChangeDirEvent>(); }

void post_open_file_dialog(const CString& filter, uint8_t attributes, const CPath& folder, const CPath& currentFile) {
    CInitFileOpenEvent& request = init_file_open_event();
    request.setFilter(filter);
    request.setAttributes(attributes);
    // The program folder is filled in at request time, since the shared instance exists before
    // that folder is known.
    request.setDirectory(folder.empty() ? getAppDirectory() : folder);
    request.setCurrentFile(currentFile);
    // The root class is looked up by name on each request.
    postEnterRoot(findClass("zozodi.file_open.root"), sharedFileEvent<CInitFileOpenEvent>());
}

}  // namespace zozodi
