#include "zozodi/framework/RootActivityEvents.h"

#include "navcore/global_object.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CActivateRootEvent, CEvent, "zozodi.event.activateroot")
ZOZODI_REGISTER_CLASS(CDeactivateRootEvent, CEvent, "zozodi.event.deactivateroot")
ZOZODI_REGISTER_CLASS(CSuspendRootActivityEvent, CEvent, "zozodi.event.suspendrootactivity")
ZOZODI_REGISTER_CLASS(CResumeRootActivityEvent, CEvent, "zozodi.event.resumerootactivity")

namespace {

// The class record is made before the instance, so that it is gone only
// after the instance has been disposed of through it at exit.
template <class T>
const CRefPtr<CEvent>& sharedInstance() {
    static navcore::Global_object<CRefPtr<CEvent>> instance(T::classInfo().name, new T());
    return *instance;
}

[[maybe_unused]] const bool s_sharedInstancesBuilt = (activate_root_event(), deactivate_root_event(),
                                                      suspend_root_activity_event(), resume_root_activity_event(),
                                                      true);

}  // namespace

const CRefPtr<CEvent>& activate_root_event() { return sharedInstance<CActivateRootEvent>(); }
const CRefPtr<CEvent>& deactivate_root_event() { return sharedInstance<CDeactivateRootEvent>(); }
const CRefPtr<CEvent>& suspend_root_activity_event() { return sharedInstance<CSuspendRootActivityEvent>(); }
const CRefPtr<CEvent>& resume_root_activity_event() { return sharedInstance<CResumeRootActivityEvent>(); }

}  // namespace zozodi
