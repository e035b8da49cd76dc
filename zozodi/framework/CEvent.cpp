/*
 * Registers the abstract event and handler classes and describes a prebuilt event for the
 * global-object journal: its key, followed by " state-machine" when the flag is set.
 */
#include "zozodi/framework/CEvent.h"

namespace zozodi {

ZOZODI_REGISTER_ABSTRACT_CLASS(CEvent, CObject, "zozodi.event")
ZOZODI_REGISTER_ABSTRACT_CLASS(CEventHandler, CObject, "zozodi.eventhandler")

std::string global_object_event_value(const CEvent* event) {
    if (!event) return "empty";
    const CClassInfo* record = event->getClass();
    std::string value = record ? record->name : "(no class)";
    if (event->isStateMachineEvent()) value += " state-machine";
    return value;
}

}  // namespace zozodi
