#pragma once
// The state of the rename page of a bookmark or a track. The map page opens
// it with the item's edit event; while it is current the on-screen keyboard
// shows, the page listens to it and "T_ID_CHANGE" is on the caption path.
// Every way out (Back to the map page, the keyboard languages, leaving the
// root) hides the keyboard, stores the text as the item's name and undoes
// the rest. Everything runs on "MainThread".
#include <cstdint>

#include "zozodi/bookmarks/NameEditDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace zozodi {

class KeyboardSettingsList;

class NameEditState : public CFrameState, public IKeyboardListener {
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& /*event*/) override {}
    bool onMouse(int32_t kind, CPointF point) override;

    void onKeyboardChar(uint32_t ch) override;
    void onKeyboardDelete(bool final) override;
    void onKeyboardLayoutChanged(int32_t index) override;
    void onKeyboardDeleteEnd() override {}

    // The page's drawer; null while it has none.
    virtual NameEditDrawer* editDrawer() const = 0;
    // The keyboard settings renumbered on leaving (the program's unless a
    // test gives its own).
    void setKeyboardSettings(KeyboardSettingsList* settings) { m_pSettings = settings; }

protected:
    // Takes the item of the family's edit event and gives its name; false
    // for any other event.
    virtual bool takeItem(CEvent* event, CString& name) = 0;
    // Stores the text as the edited item's name.
    virtual void storeName(const CString& name) = 0;

private:
    void showKeyboard(bool show);
    void listen();

    int32_t m_Pressed = NameEditDrawer::none;
    KeyboardSettingsList* m_pSettings = nullptr;
    bool m_bTitlePushed = false;
};

}  // namespace zozodi
