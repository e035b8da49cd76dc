/*
 * Turns a menu entry's kind into one framework call, passing the entry's target class and event
 * through. The four root moves post the event, while broadcast and send-to-root dispatch it with
 * false as their last argument.
 */
#include "zozodi/settings/MenuActions.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/AppRootHelpers.h"
#include "zozodi/framework/MainMenuItems.h"

namespace zozodi {

void performMenuAction(int32_t kind, const CClassInfo* target, const CRefPtr<CEvent>& event) {
    switch (kind) {
        case CMainMenuItem::changeRoot: postChangeRoot(target, event); break;
        case CMainMenuItem::enterRoot: postEnterRoot(target, event); break;
        case CMainMenuItem::leaveRoot: postLeaveRoot(event); break;
        case CMainMenuItem::unwindRoot: postUnwindRoot(event); break;
        case CMainMenuItem::broadcast: broadcast_to_roots(event, target, false); break;
        case CMainMenuItem::sendToRoot: send_to_current_root(event, false); break;
        // Unknown kinds fall through silently, so an entry with a bad kind does nothing.
        default: break;
    }
}

}  // namespace zozodi
