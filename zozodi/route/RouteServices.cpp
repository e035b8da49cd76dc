/*
 * Registers hand-over closures that ask for the controller and voice handler only when the host
 * runs them; the per-host form takes both lookups as arguments, the program form uses the
 * singletons.
 */
#include "zozodi/route/RouteServices.h"

#include <utility>

#include "zozodi/device/CVoiceGuidance.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/route/CRouterMain.h"

namespace zozodi {

void installRouterHandOver(CMapDataset& host, std::function<CRouterMain&()> controller,
                           std::function<Audio_sink*()> voice) {
    host.setVoiceGuidanceHandOver(
        [controller = std::move(controller), voice = std::move(voice)] { controller().setVoiceHandler(voice()); });
}

void installRouteServices() {
    CMapDataset::setProgramVoiceGuidanceHandOver(
        [] { CRouterMain::instance().setVoiceHandler(&CVoiceGuidance::instance()); });
}

}  // namespace zozodi
