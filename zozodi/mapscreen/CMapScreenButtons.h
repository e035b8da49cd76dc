#pragma once
// Two one-button widgets of the map screen that open other screens: the
// SET button (a rounded button labelled "SET") opens the main settings, the
// user-functions button (a tab with a five-pointed star) opens the
// bookmarks. Each button renders into one cached layer, pressed or not, and
// blends it at paint time. A press captures the pointer; the release acts
// only while the button's frame holds the capture.
//
// The SET button's classes are made by key; no screen of the map places
// it. The user-functions button is built by createUserFunctionsButton.
// Everything runs on the main thread except the colour notification, which
// only raises an atomic flag.
#include <atomic>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

// "zozodi.drawer.setbtn"
class CSetButtonDrawer : public CDrawer {
    ZOZODI_CLASS(CSetButtonDrawer)
public:
    CSetButtonDrawer();
    ~CSetButtonDrawer() override;

    // Without a rectangle of its own the button takes its frame's at the
    // first paint.
    void setRect(const CRectF& rect) { m_Rect = rect; }
    const CRectF& rect() const { return m_Rect; }
    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Renders the button into its layer; nothing before the first paint.
    void renderButton(bool pressed);
    CRefPtr<CGraphLayer> layer() const { return m_Layer; }
    CRefPtr<CGraphPath> path() const { return m_Path; }

private:
    CRectF m_Rect{0, 0, -0.0f, -0.0f};
    TextId m_Label = nullptr;
    CRefPtr<CGraphPath> m_Path;
    CRefPtr<CGraphLayer> m_Layer;
};

// "zozodi.drawer.userfunctionsbtn"
class CUserFunctionsButtonDrawer : public CDrawer, public ColorSettingsListener {
    ZOZODI_CLASS(CUserFunctionsButtonDrawer)
public:
    CUserFunctionsButtonDrawer();
    ~CUserFunctionsButtonDrawer() override;

    void setRect(const CRectF& rect) { m_Rect = rect; }
    const CRectF& rect() const { return m_Rect; }
    void draw(const CRectF& rect, CGraphContext& gc) override;
    void renderButton(bool pressed);
    CRefPtr<CGraphLayer> layer() const { return m_Layer; }
    // The body, the outline and the star, in the layer's coordinates.
    CRefPtr<CGraphPath> body() const { return m_Body; }
    CRefPtr<CGraphPath> outline() const { return m_Outline; }
    CRefPtr<CGraphPath> star() const { return m_Star; }

private:
    // The scheme changed: the next paint renders the button unpressed.
    void colorsChanged() final;
    void buildPaths(CGraphContext& gc);

    CRectF m_Rect;
    CRefPtr<CGraphPath> m_Body;
    CRefPtr<CGraphPath> m_Outline;
    CRefPtr<CGraphPath> m_Star;
    CRefPtr<CGraphLayer> m_Layer;
    std::atomic<bool> m_bColorsChanged{false};
};

// "zozodi.fsm.framefsm.setbtn": a release after a press on the button opens
// the main settings, wherever the pointer went meanwhile.
class CSetButtonFSM : public CFrameFSM {
    ZOZODI_CLASS(CSetButtonFSM)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override;
    bool onMouse(int32_t kind, CPointF point) override;
};

// "zozodi.fsm.framefsm.userfuntionsbtn" (the key is spelled so): a release
// closes the emerging panels and, inside the button, opens the bookmarks.
class CUserFunctionsButtonFSM : public CFrameFSM {
    ZOZODI_CLASS(CUserFunctionsButtonFSM)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override;
    bool onMouse(int32_t kind, CPointF point) override;
};

CRefPtr<CFrame> createUserFunctionsButton(const CRectF& rect);

}  // namespace zozodi
