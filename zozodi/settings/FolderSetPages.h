#pragma once
// Two pages that choose a folder by name: the map icon set (the point-marker
// images under img\poi) and the voice (the prompts under audio). Each lists
// the sub-folders of its folder in a selector and stores the chosen name in
// the main settings as soon as the selector is released; an empty folder
// list offers the default ("T_ID_DEFAULT", the empty name).
#include <cstdint>
#include <vector>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CSelector.h"

namespace zozodi {

class MainSettings;

// What sets one folder page apart from the other.
struct FolderSetPage {
    const CClassInfo* pageEvent;
    const char* caption;
    const char* label;
    // Below the program folder.
    std::vector<const char*> folder;
    // Names that are not choices (besides hidden ones).
    std::vector<const char*> skipped;
    CString (*stored)(MainSettings&);
    void (*store)(MainSettings&, const CString&);
};

const FolderSetPage& map_icon_set_page();
const FolderSetPage& voice_set_page();

class CFolderSetDrawer : public CDrawer {
public:
    enum Region : int32_t { noRegion = -1, titleRegion = 0, barRegion = 1, selectorRegion = 2 };
    enum BarItem : int32_t { barBack = 0, barToMap = 1, barHelp = 2, barApply = 3 };

    explicit CFolderSetDrawer(const FolderSetPage& page) : m_Page(page) {}

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // The layout and the folder list, on the first draw only.
    void layout(const CRectF& rect);
    int32_t region(CPointF point) const;

    const FolderSetPage& page() const { return m_Page; }
    CStringSelector& selector() { return m_Selector; }
    CItemList& itemBar() { return m_ItemBar; }
    const CRectF& selectorArea() const { return m_SelectorArea; }
    const CString& currentValue() const { return m_Current; }
    void setCurrentValue(const CString& value) { m_Current = value; }
    bool laidOut() const { return m_bLaidOut; }

private:
    void fillFolders();

    const FolderSetPage& m_Page;
    CBackgroundPanel m_TitlePanel;
    CItemList m_ItemBar;
    CRectF m_Title, m_Bar, m_SelectorArea;
    bool m_bLaidOut = false;
    float m_Spacing = 0;
    CStringSelector m_Selector;
    CString m_Current;
};

class CFolderSetState : public CFrameState {
public:
    void enter(CRefPtr<CEvent>& event) override { onReenter(event); }
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

private:
    CFolderSetDrawer* folderDrawer() const;
};

// "zozodi.state.settings.mapiconset"
class CMapIconSetState : public CFolderSetState {
    ZOZODI_CLASS(CMapIconSetState)
};

// "zozodi.drawer.settings.mapiconset"
class CMapIconSetDrawer : public CFolderSetDrawer {
    ZOZODI_CLASS(CMapIconSetDrawer)
public:
    CMapIconSetDrawer() : CFolderSetDrawer(map_icon_set_page()) {}
};

// "zozodi.state.settings.voiceguidanceset"
class CVoiceSetState : public CFolderSetState {
    ZOZODI_CLASS(CVoiceSetState)
};

// "zozodi.drawer.settings.voiceguidanceset"
class CVoiceSetDrawer : public CFolderSetDrawer {
    ZOZODI_CLASS(CVoiceSetDrawer)
public:
    CVoiceSetDrawer() : CFolderSetDrawer(voice_set_page()) {}
};

}  // namespace zozodi
