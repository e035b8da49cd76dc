/*
 * Registers the reset page state; on entry or re-entry with a reset event it posts an apply event
 * whose callback resets the settings profile for any nonzero answer and leaves it alone for 0.
 */
#include "zozodi/settings/CResetSettingsState.h"

#include "zozodi/framework/CProfile.h"
#include "zozodi/settings/SettingsEvents.h"
#include "zozodi/settings/SettingsPageSources.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CResetSettingsState, CFrameState, "zozodi.state.settings.reset")

int32_t reset_settings_confirmed(int32_t confirmed) {
    if (confirmed == 0) return 0;
    settings_page_profile().reset();
    return 1;
}

void CResetSettingsState::onReenter(CRefPtr<CEvent>& event) {
    if (!event || !queryAs<CResetSettingsEvent>(event.get())) return;
    postEvent(CRefPtr<CEvent>(new CSettingsApplyEvent([](int32_t answer) { reset_settings_confirmed(answer); })));
}

}  // namespace zozodi
