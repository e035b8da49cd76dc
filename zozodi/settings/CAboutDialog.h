#pragma once
// The About dialog ("zozodi.root.about"): its main page shows the product's
// title and version, the build line and the attributions (copyrights.txt);
// its licence page shows license.txt. The map stops following the position
// while the dialog is shown, and the caption path reads "About" (then
// "Licence" on the licence page).
#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CFileTextView.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

// "zozodi.root.about"; the shell's own box is CAboutRoot.
class CAboutDialogRoot : public CRootFrame {
    ZOZODI_CLASS(CAboutDialogRoot)
};

// "zozodi.event.about.showlicense": the main page's Licence.
class CShowLicenseEvent : public CEvent {
    ZOZODI_CLASS(CShowLicenseEvent)
public:
    CShowLicenseEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.fsm.aboutdlg"
class CAboutFSM : public CFrameFSM {
    ZOZODI_CLASS(CAboutFSM)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override;
};

// "zozodi.drawer.about.main"
class CAboutMainDrawer : public CDrawer {
    ZOZODI_CLASS(CAboutMainDrawer)
public:
    // The bar's items.
    enum Item : int { itemBack = 0, itemToMap = 1, itemTips = 2, itemLicense = 3 };

    CAboutMainDrawer();
    ~CAboutMainDrawer() override;
    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Done at the first paint; again only for another rectangle.
    void layOut(const CRectF& rect);

    // The three text lines as drawn last.
    CString titleLine() const;
    CString versionLine() const;
    CString buildLine() const;

    bool laidOut() const { return m_LaidOut; }
    const CRectF& content() const { return m_Content; }
    const CRectF& titleRect() const { return m_Title; }
    const CRectF& barRect() const { return m_BarRect; }
    CItemList& bar() { return m_Bar; }
    CFileTextView& text() { return m_Text; }
    bool textLoaded() const { return m_TextLoaded; }

private:
    TextId m_Build = nullptr;
    TextId m_BuildDate = nullptr;
    CItemList m_Bar;
    CBackgroundPanel m_TitlePanel;
    CFileTextView m_Text;
    bool m_LaidOut = false;
    bool m_TextLoaded = false;
    CRectF m_Frame;
    CRectF m_Content;
    CRectF m_Title;
    CRectF m_BarRect;
};

// "zozodi.drawer.about.license"
class CAboutLicenseDrawer : public CDrawer {
    ZOZODI_CLASS(CAboutLicenseDrawer)
public:
    enum Item : int { itemBack = 0, itemToMap = 1 };

    CAboutLicenseDrawer();
    ~CAboutLicenseDrawer() override;
    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layOut(const CRectF& rect);

    bool laidOut() const { return m_LaidOut; }
    bool fileMissing() const { return m_FileMissing; }
    const CRectF& titleRect() const { return m_Title; }
    const CRectF& barRect() const { return m_BarRect; }
    CItemList& bar() { return m_Bar; }
    CFileTextView& text() { return m_Text; }

private:
    bool m_LaidOut = false;
    CRectF m_Frame;
    CRectF m_Title;
    CRectF m_BarRect;
    CItemList m_Bar;
    CBackgroundPanel m_TitlePanel;
    CFileTextView m_Text;
    bool m_FileMissing = false;
    TextId m_Missing = nullptr;
};

// "zozodi.frame.state.about.main"
class CAboutMainState : public CFrameState {
    ZOZODI_CLASS(CAboutMainState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

private:
    CAboutMainDrawer* page() const;
    void leaving();
};

// "zozodi.frame.state.about.license"
class CAboutLicenseState : public CFrameState {
    ZOZODI_CLASS(CAboutLicenseState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;

private:
    CAboutLicenseDrawer* page() const;
};

}  // namespace zozodi
