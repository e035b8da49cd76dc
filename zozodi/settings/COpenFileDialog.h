#pragma once
// The file-open dialog ("zozodi.file_open.root"): lists the files of one
// folder that match a filter (and its subfolders when asked), pages
// through them, goes up a level and hands the picked path back to the
// screen that opened it. Its requests and answers are the events of
// zozodi/framework/FileOpenEvents.h.
#include <cstdint>
#include <vector>

#include "zozodi/base/CPath.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

class CInitFileOpenEvent;
class COpenFileDrawer;
class CTextScreenDrawer;

// "zozodi.file_open.root"
class COpenFileRoot : public CRootFrame {
    ZOZODI_CLASS(COpenFileRoot)
};

// "zozodi.fsm.file_open": holds the request and the listing; a swipe
// while nothing else takes the pointer leaves (sideways) or goes back to
// the map (up or down).
class COpenFileFSM : public CFrameFSM {
    ZOZODI_CLASS(COpenFileFSM)
public:
    static constexpr float kSwipeThreshold = 50.0f;  // mm

    void handle(CRefPtr<CEvent>& event) override;
    void getInitialState(CRefPtr<CFSMState>& state) override;
    bool onMouse(int32_t kind, CPointF point) override;

    void setParameters(const CInitFileOpenEvent& request);
    // Lists the folder anew; the number of entries.
    size_t getFileList();

    const std::vector<CString>& fileList() const { return m_Files; }
    const CPath& directory() const { return m_Directory; }
    void setDirectory(const CPath& directory) { m_Directory = directory; }
    const CPath& currentFile() const { return m_CurrentFile; }
    const CString& filter() const { return m_Filter; }
    uint8_t attributes() const { return m_Attributes; }
    int32_t swipeKind() const { return m_SwipeKind; }

private:
    std::vector<CString> m_Files;
    CPath m_Directory;
    CPath m_CurrentFile;
    CString m_Filter;
    int32_t m_SwipeKind = 0;  // 0 none, 1 sideways, 2 up or down
    uint8_t m_SwipeFlags = 0;
    CPointF m_SwipeStart;
    uint8_t m_Attributes = 0;
};

// "zozodi.frame.state.check_file": lists the folder ("T_ID_WAIT") and
// moves on to the list or to the empty state.
class CCheckFileState : public CFrameState {
    ZOZODI_CLASS(CCheckFileState)
public:
    CCheckFileState();
    ~CCheckFileState() override;
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t, CPointF) override { return false; }

private:
    TextId m_Wait = nullptr;
};

// "zozodi.frame.state.filefound": the list with its buttons.
class CFileFoundState : public CFrameState {
    ZOZODI_CLASS(CFileFoundState)
public:
    static constexpr float kScrollStep = 10.0f;  // mm the pointer moves before the list follows

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;

private:
    COpenFileDrawer* listDrawer() const;
    COpenFileFSM* machine() const;
    void answer(const CPath& path);

    bool m_PressInList = false;
    bool m_Scrolled = false;
    float m_LastY = 0;
};

// "zozodi.frame.state.file_not_found": nothing to list; a tap leaves.
class CFileNotFoundState : public CFrameState {
    ZOZODI_CLASS(CFileNotFoundState)
public:
    CFileNotFoundState();
    ~CFileNotFoundState() override;
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;

private:
    TextId m_Caption = nullptr;
    TextId m_Hint = nullptr;
};

}  // namespace zozodi
