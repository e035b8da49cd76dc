#pragma once
// The keyboard languages page of the typing screens: every keyboard layout
// as a button with its full name, a page of rows and columns that fit the
// screen, a title strip and a bar with Back and To map. Choosing a layout
// makes it the keyboard's current one, puts it second among the keyboard's
// language buttons and goes back to the typing page.
//
// "MainThread" only.
#include <cstdint>
#include <memory>
#include <vector>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CScrollButton.h"

namespace zozodi {

class KeyboardLayouts;
class KeyboardSettingsList;

// "zozodi.drawer.keyboard.languages"
class CKeyboardLanguagesDrawer : public CDrawer {
    ZOZODI_CLASS(CKeyboardLanguagesDrawer)
public:
    enum Area : int32_t { none = -1, grid = 0, title = 1, bar = 2, pageUp = 3, pageDown = 4 };
    static constexpr int kAreas = 5;

    // Over the program's layouts.
    CKeyboardLanguagesDrawer();
    explicit CKeyboardLanguagesDrawer(KeyboardLayouts& layouts);

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Lays the page out in `rect` (draw does it the first time).
    void layout(const CRectF& rect);

    // The button under the point on the shown page; -1 for none.
    int32_t buttonAt(CPointF point) const;
    // A page forward or back; false when there is none.
    bool nextPage();
    bool previousPage();
    void repaintButton(int32_t index) const;
    void repaintGrid() const;

    const CRectF& area(int32_t index) const { return m_Areas[index]; }
    bool morePages() const { return m_bMorePages; }
    int32_t rows() const { return m_Rows; }
    int32_t columns() const { return m_Columns; }
    float cellWidth() const { return m_CellWidth; }
    float cellHeight() const { return m_CellHeight; }
    int32_t firstButton() const { return m_First; }
    int32_t buttonCount() const { return int32_t(m_Buttons.size()); }
    // The button's layout name; empty outside the buttons.
    CString layoutName(int32_t index) const;
    // Where button `index` is on its page.
    CRectF buttonRect(int32_t index) const;
    CItemList& itemBar() { return m_Bar; }
    CScrollButton& scrollButton(int32_t area) { return area == pageUp ? m_PageUp : m_PageDown; }
    KeyboardLayouts& layouts() const { return *m_pLayouts; }

    int32_t m_Pressed = -1;

private:
    KeyboardLayouts* m_pLayouts;
    CRectF m_Areas[kAreas];
    float m_CellWidth = 0, m_CellHeight = 0, m_Margin = 0;
    bool m_bLaidOut = false;
    bool m_bMorePages = false;
    CBackgroundPanel m_Title;
    CItemList m_Bar;
    int32_t m_First = 0;
    int32_t m_Rows = 4;
    int32_t m_Columns = 3;
    std::vector<std::unique_ptr<CButton>> m_Buttons;
    std::vector<CString> m_Names;
    CScrollButton m_PageUp{0};
    CScrollButton m_PageDown{1};
};

// The index of the first of the page's five areas that holds the point
// (left edge in, top edge out); the page buttons only when there are more
// pages; -1 for none.
int32_t languages_screen_hit_area(const CKeyboardLanguagesDrawer& drawer, CPointF point);

// "zozodi.frame.state.keyboard.languages"
class CKeyboardLanguagesState : public CFrameState {
    ZOZODI_CLASS(CKeyboardLanguagesState)
public:
    // Chooses with the program's keyboard settings.
    CKeyboardLanguagesState();
    // With the given ones (tests).
    explicit CKeyboardLanguagesState(KeyboardSettingsList& settings);

    void enter(CRefPtr<CEvent>& event) override { onReenter(event); }
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

private:
    CKeyboardLanguagesDrawer* drawer() const;
    KeyboardSettingsList& settings();
    bool press(CPointF point);
    bool release(CPointF point);

    KeyboardSettingsList* m_pSettings = nullptr;
    int32_t m_PressedArea = -1;
    int32_t m_PressedButton = -1;
    bool m_bTitlePushed = false;
};

}  // namespace zozodi
