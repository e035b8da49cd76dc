#pragma once
// "zozodi.frame.state.addrsrch.input": the query page. It is the keyboard's
// listener while it is current: it keeps the typed text (at most 35
// characters, shown by the page's drawer), feeds a coordinate recogniser as
// long as the text can still be a coordinate, and otherwise searches the
// names after every change and lets the keyboard offer only the characters
// that can follow. When one to three objects match, a search starts by
// itself 2000 ms after the last key. The page also answers its bar (Back,
// To map, Languages, More symbols) and the search button, shows the
// keyboard, sets the screen caption and, while the search is the current
// screen, pauses the map's following of the positions.
//
// "MainThread" only. The delay reads the clock of the root's queue.
#include <cstdint>
#include <functional>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/search/CCoordinateParser.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace zozodi {

class CAddrSrchInputDrawer;
class CObjectSearchResults;
class KeyboardSettingsList;

class CAddressSearchInputState : public CFrameState, public IKeyboardListener {
    ZOZODI_CLASS(CAddressSearchInputState)
public:
    static constexpr size_t kMaxTextLength = 35;
    static constexpr uint32_t kAutoSearchDelayMs = 2000;
    // A delayed check this long after the last key starts the search.
    static constexpr int64_t kAutoSearchDueMs = 1950;

    // What the page reaches outside the search; empty members are the
    // program's.
    struct Sources {
        KeyboardLayouts* layouts = nullptr;
        CObjectSearchResults* results = nullptr;
        KeyboardSettingsList* keyboardSettings = nullptr;
        // Hands the shared pause event, its flag set, to the map roots.
        std::function<void(uint8_t pause)> broadcastPause;
        // The view mode of the main settings (1: the 3D view).
        std::function<int()> viewMode;
    };

    CAddressSearchInputState();
    explicit CAddressSearchInputState(Sources sources);
    ~CAddressSearchInputState() override;

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;
    bool onKey(int32_t action, int32_t kind, int32_t code) override;
    bool redrawOnEnter() override { return true; }

    // IKeyboardListener.
    void onKeyboardChar(uint32_t ch) override;
    void onKeyboardDelete(bool final) override;
    void onKeyboardLayoutChanged(int32_t index) override;
    void onKeyboardDeleteEnd() override;

    // Lets the keyboard offer what can follow `text` and, when one to three
    // objects match and `autoSearch` allows, arms the delayed search.
    void updateKeyboard(const CString& text, bool autoSearch);
    // Hides the keyboard and asks for the search of the typed text (as a
    // coordinate when it is one).
    void onStartSearch();

    // The typed text (kept by the drawer; empty without one).
    CString text() const;
    // Characters typed since the text stopped being a possible coordinate;
    // 0 while it may still be one.
    int32_t charsSinceCoordinateFailed() const { return m_CharsSinceFailed; }
    // The keystroke time the delayed search was armed at; 0 when disarmed.
    int64_t autoSearchArmedAt() const;

private:
    CAddrSrchInputDrawer* drawer() const;
    KeyboardLayouts& layouts() const;
    CObjectSearchResults& results() const;
    int64_t now() const;
    void setText(const CString& text);
    // Whether `ch` can be typed here: valid text, and a key of the current
    // layout (or the space bar).
    bool typeable(uint32_t ch) const;
    void repaintPart(int32_t part) const;
    void postActiveButtons();
    void showKeyboard(bool show);
    void resetCoordinate();
    void disarmAutoSearch();
    void armAutoSearch();
    bool autoSearchDue() const;
    void broadcastPause(uint8_t pause);
    void restoreViewMode();
    void activateRoot();
    void deactivateRoot();
    bool press(CPointF point);
    bool release(CPointF point);

    Sources m_Sources;
    int32_t m_PressedPart = -1;
    CCoordinateParser m_Parser;
    int32_t m_CharsSinceFailed = 0;
    bool m_bTitlePushed = false;
};

}  // namespace zozodi
