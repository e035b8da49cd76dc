#pragma once
// The reset page: no drawer of its own. Entered with the reset event, it
// asks the apply page for the confirmation; a confirmed reset deletes
// settings.db, and the apply page's Quit ends the program, so that the next
// start is a first run.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

// "zozodi.state.settings.reset"
class CResetSettingsState : public CFrameState {
    ZOZODI_CLASS(CResetSettingsState)
public:
    void enter(CRefPtr<CEvent>& event) override { onReenter(event); }
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
};

// The apply page's answer: 0 changes nothing (answers 0); anything else
// deletes the settings store (answers 1).
int32_t reset_settings_confirmed(int32_t confirmed);

}  // namespace zozodi
