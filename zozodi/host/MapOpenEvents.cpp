/*
 * Registers the six map-opening event classes under their names and gives each class one
 * process-wide instance through its accessor. Each instance is owned through a ref pointer by a
 * function-local holder, named after the class record.
 */
#include "zozodi/host/MapOpenEvents.h"

#include "navcore/global_object.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapNotFoundEvent, CEvent, "zozodi.event.map_not_found")
ZOZODI_REGISTER_CLASS(CMapFoundEvent, CEvent, "zozodi.event.map_found")
ZOZODI_REGISTER_CLASS(CMapPropertiesEvent, CEvent, "zozodi.event.map_properties")
ZOZODI_REGISTER_CLASS(COpenMapEvent, CEvent, "zozodi.event.open_map")
ZOZODI_REGISTER_CLASS(CErrorOpenEvent, CEvent, "zozodi.event.error_open")
ZOZODI_REGISTER_CLASS(CLoadingStepEvent, CEvent, "zozodi.event.loadingstep")

namespace {

// The class record is made before the instance, so that it is gone only
// after the instance has been disposed of through it at exit.
template <class T>
T& sharedInstance() {
    // Initialized on the first call only, and thread-safely as a function-local static; later
    // calls get the same holder.
    static navcore::Global_object<CRefPtr<T>> instance(T::classInfo().name, new T());
    return **instance;
}

// Calls the six accessors in turn and yields true, so every instance is built during this file's
// static initialization rather than on first use.
[[maybe_unused]] const bool s_sharedInstancesBuilt = (map_not_found_event(), map_found_event(),
                                                      map_properties_event(), open_map_event(), error_open_event(),
                                                      loading_step_event(), true);

}  // namespace

CMapNotFoundEvent& map_not_found_event() { return sharedInstance<CMapNotFoundEvent>(); }
CMapFoundEvent& map_found_event() { return sharedInstance<CMapFoundEvent>(); }
CMapPropertiesEvent& map_properties_event() { return sharedInstance<CMapPropertiesEvent>(); }
COpenMapEvent& open_map_event() { return sharedInstance<COpenMapEvent>(); }
CErrorOpenEvent& error_open_event() { return sharedInstance<CErrorOpenEvent>(); }
CLoadingStepEvent& loading_step_event() { return sharedInstance<CLoadingStepEvent>(); }

}  // namespace zozodi
