#include "zozodi/settings/SettingsEvents.h"

#include "navcore/global_object.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CQuitEvent, CEvent, "zozodi.event.quite_wf")
ZOZODI_REGISTER_CLASS(CSettingsOpenListEvent, CEvent, "zozodi.event.settings.openlist")
ZOZODI_REGISTER_CLASS(CSettingsLanguagesEvent, CEvent, "zozodi.event.settings.languages")
ZOZODI_REGISTER_CLASS(CSettingsApplyEvent, CEvent, "zozodi.event.settings.apply")
ZOZODI_REGISTER_CLASS(CAutoScaleEvent, CEvent, "zozodi.event.autoscale")
ZOZODI_REGISTER_CLASS(CResetSettingsEvent, CEvent, "zozodi.event.resetsettings")
ZOZODI_REGISTER_CLASS(CRouteColorEvent, CEvent, "zozodi.event.settings.routecolor")
ZOZODI_REGISTER_CLASS(CInetConnOpenEvent, CEvent, "zozodi.event.inetconnopen")
ZOZODI_REGISTER_CLASS(CMapIconSetEvent, CEvent, "zozodi.event.settings.mapiconset")
ZOZODI_REGISTER_CLASS(CVoiceGuidanceSetEvent, CEvent, "zozodi.event.settings.voiceguidanceset")

namespace {

// The class record is made before the instance, so that it is gone only
// after the instance has been disposed of through it at exit.
template <class T>
const CRefPtr<CEvent>& sharedInstance() {
    static navcore::Global_object<CRefPtr<CEvent>> instance(T::classInfo().name, new T());
    return *instance;
}

[[maybe_unused]] const bool s_sharedInstancesBuilt = (quit_event(), settings_open_list_event(), true);

}  // namespace

const CRefPtr<CEvent>& quit_event() { return sharedInstance<CQuitEvent>(); }
const CRefPtr<CEvent>& settings_open_list_event() { return sharedInstance<CSettingsOpenListEvent>(); }

}  // namespace zozodi
