#pragma once
// Root changes for code that may run without an application object (pages
// built in tests, start-up): each does nothing while there is none.
#include "zozodi/framework/CEvent.h"
#include "zozodi/graphics/CPointF.h"

namespace zozodi {

// CBaseApp::broadcast: to the roots of the class (any root with null).
void broadcast_to_roots(const CRefPtr<CEvent>& event, const CClassInfo* rootClass, bool postOnly);
// CBaseApp::sendToRoot: to the current root.
void send_to_current_root(const CRefPtr<CEvent>& event, bool postOnly);
// The application's screen in millimetres; {0, 0} without an application.
CPointF app_screen_size();

}  // namespace zozodi
