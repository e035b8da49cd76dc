#pragma once
// What choosing an entry of the main menu or of the settings list does.
#include <cstdint>

#include "zozodi/framework/CEvent.h"

namespace zozodi {

// kind 0 changes to the target root, 1 enters it, 2 leaves the current root,
// 3 unwinds to the bottom root (each with the event as argument); 4
// broadcasts the event to the roots of the target class (any root with
// null) and 5 sends it to the current root, both dispatched at once and
// only while there is an application object. Other kinds do nothing.
void performMenuAction(int32_t kind, const CClassInfo* target, const CRefPtr<CEvent>& event);

}  // namespace zozodi
