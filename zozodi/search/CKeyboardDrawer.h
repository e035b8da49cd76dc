#pragma once
// "zozodi.drawer.new_keyboard": the on-screen keyboard's painting and hit
// testing. The keyboard rectangle is a top row (the language buttons at the
// left, the multi-tap preview box in the middle, the space and delete keys
// at the right) over a grid of three rows of keys, the current page of the
// current layout (KeyboardLayouts), each row centred. Keys the typing
// screen does not allow next are painted dimmed and cannot be pressed.
//
// One drawer serves every keyboard frame of the program. Geometry in
// single precision, millimetres. A key is 0.083 of the keyboard's width,
// so twelve fill it; a row of more (the Russian top row has thirteen) gets
// narrower keys, so that every key stays on the screen. Labels are made
// smaller where they would reach a key's frame.
//
// Used on "MainThread" only.
#include <cstdint>
#include <vector>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/graphics/CPointF.h"
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

class KeyboardLayouts;
class KeyboardSettingsList;

class CKeyboardDrawer : public CDrawer {
    ZOZODI_CLASS(CKeyboardDrawer)
public:
    enum Area : int32_t { none = -1, keyGrid = 0, deleteKey = 1, spaceKey = 2, languageButtons = 3, previewBox = 4 };
    static constexpr int kAreas = 5;
    static constexpr int32_t kMaxLanguageButtons = 7;

    // What a point hits: a character (key grid), 32 (space), a button index
    // (language buttons) or 0, and the rectangle of what was hit.
    struct Hit {
        uint32_t code = 0;
        CRectF rect{0, 0, 0, 0};
    };

    // Over the program's layouts and keyboard settings.
    CKeyboardDrawer();
    // Over the given ones (tests); `settings` may be null for none.
    CKeyboardDrawer(KeyboardLayouts& layouts, KeyboardSettingsList* settings);
    ~CKeyboardDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;

    // Lays the keyboard out in `rect` now (draw does it when the rectangle
    // moves).
    void layout(const CRectF& rect);
    // The area under the point, and what it hit there; `hit` is left as it
    // was when no area holds the point.
    int32_t hitTest(CPointF point, Hit& hit);
    // The rectangle of key `key` on the current page of an ordinary layout;
    // (0, 0, kw, kh) for a key off the page.
    CRectF keyRect(int32_t key);
    CRectF languageButtonRect() const;
    const CRectF& area(int32_t index) const { return m_Areas[index]; }
    float gap() const { return m_Gap; }
    float keyWidth() const { return m_KeyWidth; }
    float keyHeight() const { return m_KeyHeight; }
    bool laidOut() const { return m_bLaidOut; }
    // The layout whose keys are drawn (it follows the keyboard settings'
    // layout at every paint).
    int32_t drawnLayout() const { return m_LayoutIndex; }
    void setDrawnLayout(int32_t index);
    int32_t selectedLanguageButton() const { return m_SelectedLanguage; }
    int32_t languageButtonCount() const { return m_LanguageButtons; }

    KeyboardLayouts& layouts() const { return *m_pLayouts; }
    KeyboardSettingsList* settings() const;

    // What the keyboard's state shows pressed.
    uint32_t m_PressedChar = 0;
    bool m_bDeletePressed = false;
    bool m_bSpacePressed = false;
    bool m_bLanguagePressed = false;
    int32_t m_PressedLanguage = -1;
    int32_t m_LastMultiTapKey = -1;

private:
    struct RowOrigin {
        float x, y;
        float keyWidth;
    };
    bool multiTap() const;
    void buildRows();
    void followLanguage();
    void drawKeyLike(CGraphContext& gc, const CRectF& key, bool pressed, const CString& label, float baseline,
                     const struct KeyColours* colours, float fontSize);
    void drawDeleteKey(CGraphContext& gc);
    void drawSpaceKey(CGraphContext& gc);
    void drawLanguageButtons(CGraphContext& gc);
    void drawKeys(CGraphContext& gc);
    void drawPreview(CGraphContext& gc);
    int32_t firstPageRow() const;

    KeyboardLayouts* m_pLayouts;
    mutable KeyboardSettingsList* m_pSettings;
    bool m_bProgramSettings;
    bool m_bLaidOut = false;
    int32_t m_SelectedLanguage = -1;
    int32_t m_LayoutIndex = -1;
    CString m_CurrentName;
    int32_t m_LanguageButtons = 3;
    bool m_bRowsDirty = false;
    std::vector<RowOrigin> m_Rows;
    CRectF m_Areas[kAreas];
    CRectF m_Rect{0, 0, 0, 0};
    float m_Gap = 0, m_KeyWidth = 0, m_KeyHeight = 0;
    TextId m_SpaceCaption = nullptr;
    float m_FontSize = 5.0f;
};

}  // namespace zozodi
