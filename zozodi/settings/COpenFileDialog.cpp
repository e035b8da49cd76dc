/*
 * A folder-picking dialog driven by a three-state machine. The machine stores the request's
 * folder, filter, attributes and current file, lists the folder into m_Files and turns swipes into
 * leaving or unwinding. The check state shows a wait caption, lists the folder and posts a found
 * or not-found event. The found state gives the list to a COpenFileDrawer and turns taps into a
 * picked path, a scroll, a level up (back to the check state) or leaving. The not-found state
 * leaves on a tap, and deactivating the root returns the machine to the check state.
 */
#include "zozodi/settings/COpenFileDialog.h"

#include <cmath>

#include "platform/log.h"
#include "zozodi/base/CDirIterator.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/FileOpenEvents.h"
#include "zozodi/framework/GenericDrawers.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/settings/COpenFileDrawer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(COpenFileRoot, CRootFrame, "zozodi.file_open.root")
ZOZODI_REGISTER_CLASS(COpenFileFSM, CFrameFSM, "zozodi.fsm.file_open")
ZOZODI_REGISTER_CLASS(CCheckFileState, CFrameState, "zozodi.frame.state.check_file")
ZOZODI_REGISTER_CLASS(CFileFoundState, CFrameState, "zozodi.frame.state.filefound")
ZOZODI_REGISTER_CLASS(CFileNotFoundState, CFrameState, "zozodi.frame.state.file_not_found")

namespace {

CTextScreenDrawer* textScreen(const CFrameState& state) {
    CRefPtr<CDrawer> drawer = state.getStateDrawer();
    return queryAs<CTextScreenDrawer>(drawer.get());
}

COpenFileFSM* dialogOf(const CFrameState& state) { return queryAs<COpenFileFSM>(state.owner()); }

}  // namespace

// The machine ------------------------------------------------------------

void COpenFileFSM::handle(CRefPtr<CEvent>& event) {
    // The request is stored before the base class dispatches it, so a state reacting to the same
    // event already finds the folder and filter it must list.
    if (auto* request = queryAs<CInitFileOpenEvent>(event.get())) setParameters(*request);
    CFrameFSM::handle(event);
}

void COpenFileFSM::setParameters(const CInitFileOpenEvent& request) {
    // An empty folder in the request falls back to the application's directory.
    m_Directory = request.m_Directory.empty() ? getAppDirectory() : request.m_Directory;
    // The listing works on whole folder names: no '\' at the end.
    while (m_Directory.length() > 1 && m_Directory.charAt(m_Directory.length() - 1) == '\\')
        m_Directory = CPath(m_Directory.substr(0, m_Directory.length() - 1));
    m_Filter = request.m_Filter;
    m_Attributes = request.m_Attributes;
    m_CurrentFile = request.m_CurrentFile;
}

size_t COpenFileFSM::getFileList() {
    // Clearing first means an empty listing keeps no names from an earlier folder; a count of 0 is
    // what sends the check state to the empty screen.
    m_Files.clear();
    platform::log_printf("COpenFileFSM::getFileList path = %s, filter = %s, attributes = %d ", m_Directory.c_str(),
                         m_Filter.c_str(), int(m_Attributes));
    // Without the attrFolders bit only files are listed; with it subfolders come too.
    const bool filesOnly = (m_Attributes & CInitFileOpenEvent::attrFolders) == 0;
    for (CDirIterator entries(m_Directory, m_Filter, filesOnly, 0); entries.valid(); entries.next()) {
        if (entries.getFileName() == ".." || (entries.entryKind() & find_kind_hidden)) continue;
        m_Files.push_back(entries.entryPath());
        platform::log_printf("COpenFileFSM::getFileList -> %s", entries.entryPath().c_str());
    }
    return m_Files.size();
}

void COpenFileFSM::getInitialState(CRefPtr<CFSMState>& state) {
    // One text drawer is shared by the check and not-found states, so each sets its caption when
    // it is shown.
    CRefPtr<CDrawer> text(new CTextScreenDrawer());
    CRefPtr<CFSMState> check(new CCheckFileState());
    queryAs<CFrameState>(check.get())->setDrawer(text);
    CRefPtr<CFSMState> found(new CFileFoundState());
    queryAs<CFrameState>(found.get())->setDrawer(CRefPtr<CDrawer>(new COpenFileDrawer()));
    CRefPtr<CFSMState> notFound(new CFileNotFoundState());
    queryAs<CFrameState>(notFound.get())->setDrawer(text);
    addTransition(check, &CInitFileOpenEvent::classInfo(), check);
    addTransition(check, &CFileFoundEvent::classInfo(), found);
    addTransition(check, &CFileNotFoundEvent::classInfo(), notFound);
    addTransition(found, &CChangeDirEvent::classInfo(), check);
    // Deactivation from the list or the empty screen goes back to the check state, so each new
    // request starts there.
    addTransition(found, &CDeactivateRootEvent::classInfo(), check);
    addTransition(notFound, &CDeactivateRootEvent::classInfo(), check);
    state = check;
}

// Kind 1 is a press, 3 a move and 2 the release; moves and releases count only while the frame
// holds the capture, and false lets them go elsewhere.
bool COpenFileFSM::onMouse(int32_t kind, CPointF point) {
    CFrame* own = frame();
    if (!own) return false;
    if (kind == 1) {
        own->captureInput();
        m_SwipeFlags = 1;
        m_SwipeKind = 0;
        m_SwipeStart = point;
        return true;
    }
    if (!own->isCapturing()) return false;
    if (kind == 3) {
        m_SwipeFlags |= 2;
        // Every move is measured from the press point: dx 80, dy 30 is sideways; dx 20, dy -60 is
        // up or down; moves within 50 on both axes keep the earlier verdict.
        const float dx = point.x - m_SwipeStart.x, dy = point.y - m_SwipeStart.y;
        if (std::fabs(dx) > kSwipeThreshold || std::fabs(dy) > kSwipeThreshold)
            m_SwipeKind = std::fabs(dx) > std::fabs(dy) ? 1 : 2;
        return true;
    }
    if (kind == 2) {
        own->releaseInput();
        // A press and release without a swipe neither leaves nor unwinds.
        if (m_SwipeKind == 1)
            postLeaveRoot(CRefPtr<CEvent>());
        else if (m_SwipeKind == 2)
            postUnwindRoot(CRefPtr<CEvent>());
        m_SwipeKind = 0;
        m_SwipeFlags = 0;
        return true;
    }
    return false;
}

// Listing ------------------------------------------------------------------

CCheckFileState::CCheckFileState() { make_text_id(m_Wait, "T_ID_WAIT"); }

CCheckFileState::~CCheckFileState() { release_text_id(m_Wait); }

void CCheckFileState::enter(CRefPtr<CEvent>& event) {
    // Entering after a change of folder lists at once; other entries list nothing here.
    if (queryAs<CChangeDirEvent>(event.get())) onReenter(event);
}

void CCheckFileState::onReenter(CRefPtr<CEvent>& event) {
    // Only a request or a change of folder lists: any other event that
    // reaches this state (the root's deactivation when it is left from
    // here) must not move a dialog that is not shown on to its list.
    const bool request = queryAs<CInitFileOpenEvent>(event.get()) != nullptr;
    auto* change = queryAs<CChangeDirEvent>(event.get());
    COpenFileFSM* dialog = dialogOf(*this);
    if ((!request && !change) || !dialog) return;
    // The new folder replaces the stored one, while filter and attributes stay those of the
    // request.
    if (change) dialog->setDirectory(change->m_Directory);
    if (CTextScreenDrawer* text = textScreen(*this)) text->setCaption(text_id_string(m_Wait));
    // At least one entry leads to the list, none to the empty screen.
    postEvent(dialog->getFileList() > 0 ? file_found_event() : file_not_found_event());
}

// The list ---------------------------------------------------------------

COpenFileDrawer* CFileFoundState::listDrawer() const {
    CRefPtr<CDrawer> drawer = getStateDrawer();
    return queryAs<COpenFileDrawer>(drawer.get());
}

COpenFileFSM* CFileFoundState::machine() const { return dialogOf(*this); }

void CFileFoundState::enter(CRefPtr<CEvent>&) {
    COpenFileDrawer* drawer = listDrawer();
    COpenFileFSM* dialog = machine();
    if (!drawer || !dialog) return;
    // A fresh copy also puts the drawer back at the top with nothing pressed; the flags below are
    // cleared so an earlier gesture is not finished here.
    drawer->setFileList(dialog->fileList());
    drawer->setCurrentFile(dialog->currentFile());
    m_PressInList = false;
    m_Scrolled = false;
}

void CFileFoundState::answer(const CPath& path) {
    COpenFileFSM* dialog = machine();
    // The folder may have changed since it was listed: a path to nothing,
    // or a folder for a caller that asked for files only, is no answer.
    const bool folder = is_directory(path);
    const bool foldersAllowed = dialog && (dialog->attributes() & CInitFileOpenEvent::attrFolders);
    // A file removed after listing, or a folder for a caller without attrFolders, ends the dialog
    // with file_not_found_event instead of a path.
    if (!file_exists(path) || (folder && !foldersAllowed)) {
        platform::log_printf("COpenFileDialog: %s is gone", path.c_str());
        postLeaveRoot(file_not_found_event());
        return;
    }
    // The path travels on the event get_file_name_event returns, and the root is left with it.
    CGetFileNameEvent& picked = get_file_name_event();
    picked.setFileName(path);
    postLeaveRoot(CRefPtr<CEvent>(&picked));
}

bool CFileFoundState::onMouse(int32_t kind, CPointF point) {
    COpenFileDrawer* drawer = listDrawer();
    COpenFileFSM* dialog = machine();
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !dialog || !frame) return false;
    if (kind == 1) {
        if (drawer->inButtonBar(point)) {
            drawer->setPressedButton(drawer->hitButton(point), true);
            return false;  // the machine's swipe takes the capture
        }
        // A press in the list column marks the tile under it, repainting when there is one, and
        // takes the capture so moves and the release come here.
        if (!drawer->inListColumn(point)) return false;
        if (drawer->pressItemAt(point)) request_full_redraw();
        m_PressInList = true;
        m_LastY = point.y;
        frame->captureInput();
        return true;
    }
    if (kind == 3 && m_PressInList) {
        const float moved = point.y - m_LastY;
        // Pressed at y 100, a move to 106 does nothing; a move to 113 scrolls by 13 and makes 113
        // the new point. m_Scrolled stays set even if scrollBy refuses the step, so a drag never
        // picks.
        if (std::fabs(moved) > kScrollStep) {
            m_Scrolled = true;
            drawer->scrollBy(moved);
            request_full_redraw();
            m_LastY = point.y;
        }
        return true;
    }
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    drawer->clearPressedItem();
    if (drawer->inButtonBar(point)) {
        const int32_t slot = drawer->hitButton(point);
        drawer->setPressedButton(-1, true);
        switch (slot) {
            case COpenFileDrawer::slotBack: postLeaveRoot(CRefPtr<CEvent>()); break;
            case COpenFileDrawer::slotToMap: postUnwindRoot(CRefPtr<CEvent>()); break;
            case COpenFileDrawer::slotLevelUp: {
                // When removing the last part leaves nothing, the press does nothing; otherwise
                // the change of folder takes the machine back to the check state to list the
                // parent.
                CPath up = dialog->directory();
                up.removeFileName();
                if (!up.empty()) {
                    CChangeDirEvent& change = change_dir_event();
                    change.m_Directory = up;
                    postEvent(CRefPtr<CEvent>(&change));
                }
                break;
            }
            default: break;
        }
    } else if (m_PressInList) {
        request_full_redraw();
        CPath path;
        // A release over a tile picks it only when the press did not become a scroll.
        if (!m_Scrolled && drawer->itemAt(point, path)) answer(path);
    } else {
        drawer->setPressedButton(-1, true);
    }
    m_PressInList = false;
    m_Scrolled = false;
    return true;
}

// Nothing to list --------------------------------------------------------------

CFileNotFoundState::CFileNotFoundState() {
    make_text_id(m_Caption, "T_ID_NMFILES_NOT_FOUND");
    make_text_id(m_Hint, "T_ID_TAP_SCREEN");
}

CFileNotFoundState::~CFileNotFoundState() {
    release_text_id(m_Caption);
    release_text_id(m_Hint);
}

void CFileNotFoundState::enter(CRefPtr<CEvent>&) {
    if (CTextScreenDrawer* text = textScreen(*this)) {
        text->setCaption(text_id_string(m_Caption));
        text->setText(text_id_string(m_Hint));
    }
}

// A press takes the capture and the matching release leaves with no answer event, wherever it
// lands.
bool CFileNotFoundState::onMouse(int32_t kind, CPointF) {
    CRefPtr<CFrame> frame = getFrame();
    if (!frame) return false;
    if (kind == 1) {
        frame->captureInput();
        return true;
    }
    if (kind == 2 && frame->isCapturing()) {
        frame->releaseInput();
        postLeaveRoot(CRefPtr<CEvent>());
        return true;
    }
    return false;
}

}  // namespace zozodi
