#pragma once
// The entries the main menu offers, in its order: a text id, what choosing
// the entry does and with which root or event. The main menu screen reads
// them; they are made on first use, after every class has registered, so
// a target whose root class is not registered (its screen is not built
// yet) is null and the entry leads nowhere.
#include <cstdint>
#include <vector>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CEvent.h"

namespace zozodi {

struct CMainMenuItem {
    // What choosing the entry does.
    enum Action : int32_t {
        changeRoot = 0,   // "zozodi.event.changeroot" with the target root (change)
        enterRoot = 1,    // ... (enter)
        leaveRoot = 2,    // ... (leave)
        unwindRoot = 3,   // ... (unwind)
        broadcast = 4,    // the event to the roots of the target class
        sendToRoot = 5,   // the event to the current root
    };

    CString textId;
    int32_t action = changeRoot;
    const CClassInfo* targetRoot = nullptr;
    CRefPtr<CEvent> event;
};

// The eight entries; the same list for the whole run.
const std::vector<CMainMenuItem>& s_MainMenuItems();

}  // namespace zozodi
