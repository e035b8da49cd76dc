#pragma once
// The quit dialog ("zozodi.root.quit", CQuitRoot): a question box with Yes
// and No. No leaves the dialog; Yes posts the shared "zozodi.event.quite_wf",
// which moves the machine to its closing state: the splash picture, and the
// application's close posted once.
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

// "zozodi.fsm.quit"
class CQuitFSM : public CFrameFSM {
    ZOZODI_CLASS(CQuitFSM)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override;
};

// "zozodi.frame.state.quite.question": the taps on Yes and No; the button
// under the release decides.
class CQuitQuestionState : public CFrameState {
    ZOZODI_CLASS(CQuitQuestionState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;
};

// "zozodi.frame.state.quite.main": closing; entering it posts the close.
class CQuitMainState : public CFrameState {
    ZOZODI_CLASS(CQuitMainState)
public:
    void enter(CRefPtr<CEvent>&) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
};

// "zozodi.drawer.quit_question": the box over the middle half of the
// screen with "T_ID_QUIT?" and the two buttons, whose rectangles every draw
// works out anew.
class CQuitQuestionDrawer : public CDrawer {
    ZOZODI_CLASS(CQuitQuestionDrawer)
public:
    enum Pressed : int32_t { none = -1, yes = 0, no = 1 };

    CQuitQuestionDrawer();
    ~CQuitQuestionDrawer() override;
    void draw(const CRectF& rect, CGraphContext& gc) override;

    const CRectF& yesButton() const { return m_Yes; }
    const CRectF& noButton() const { return m_No; }
    int32_t pressed() const { return m_Pressed; }
    void setPressed(int32_t pressed) { m_Pressed = pressed; }

private:
    TextId m_Question = nullptr;
    TextId m_YesLabel = nullptr;
    TextId m_NoLabel = nullptr;
    CRectF m_Yes;
    CRectF m_No;
    int32_t m_Pressed = none;
};

// "zozodi.drawer.quit_progress": "T_ID_QUITING_APPLICATION" over the whole
// screen, for the settings screen while it closes the program.
class CQuitProgressDrawer : public CDrawer {
    ZOZODI_CLASS(CQuitProgressDrawer)
public:
    CQuitProgressDrawer();
    ~CQuitProgressDrawer() override;
    void draw(const CRectF& rect, CGraphContext& gc) override;

private:
    TextId m_Text = nullptr;
};

}  // namespace zozodi
