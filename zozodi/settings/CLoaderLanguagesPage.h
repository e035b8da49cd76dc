#pragma once
// The first-run language page, the first step of the start-up wizard on a
// first run: a title, one selector with the interface languages and a bar
// with Quit and Next. Each change of the selector switches the interface at
// once; only Next stores the choice and moves the wizard on.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CSelector.h"

namespace zozodi {

// "zozodi.frame.state.loader.languages"
class CLoaderLanguagesState : public CFrameState {
    ZOZODI_CLASS(CLoaderLanguagesState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;

    int32_t selectedLanguage() const { return m_SelectedLanguage; }

private:
    int32_t m_PressedArea = -1;
    int32_t m_SelectedLanguage = -1;
};

// "zozodi.drawer.loader.languages"
class CLoaderLanguagesDrawer : public CDrawer {
    ZOZODI_CLASS(CLoaderLanguagesDrawer)
public:
    enum Area : int32_t { noArea = -1, selectorArea = 0, titleArea = 1, quitArea = 2, nextArea = 3 };

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    int32_t hitTest(CPointF point) const;
    // The selector's answer, or for a press whether it fell on a button.
    bool onMouse(int32_t kind, CPointF point);

    bool laidOut() const { return m_bLaidOut; }
    int32_t pressedArea() const { return m_PressedArea; }
    const CRectF& selectorRect() const { return m_Selector; }
    const CRectF& titleRect() const { return m_Title; }
    const CRectF& quitRect() const { return m_Quit; }
    const CRectF& nextRect() const { return m_Next; }
    CSpinSelector& selector() { return m_Languages; }

private:
    void drawBar(CGraphContext& gc);

    CRectF m_Selector, m_Title, m_Quit, m_Next;
    bool m_bLaidOut = false;
    int32_t m_PressedArea = -1;
    CSpinSelector m_Languages;
};

}  // namespace zozodi
