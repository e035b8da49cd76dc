/*
 * Builds the hidden frames of the two context menus. Each frame gets its menu state machine,
 * started with a menu rectangle below the top fifth of the frame. The map's frame also gets a
 * one-row drawer for the bookmark row, which starts inactive.
 */
#include "zozodi/routescreens/ContextMenus.h"

#include "zozodi/routescreens/CContextMenuFSM.h"
#include "zozodi/routescreens/CRoutingContextMenuFSM.h"

namespace zozodi {

CRefPtr<CContextMenuDrawer> make_context_menu_rows(const CRectF& menu, std::initializer_list<const char*> textIds) {
    CRefPtr<CContextMenuDrawer> drawer(new CContextMenuDrawer());
    const int32_t n = int32_t(textIds.size());
    // Each row is a quarter of the menu's height: for a menu 40 tall with three ids, the drawer is
    // 30 tall.
    drawer->setup({menu.x, menu.y, menu.width, menu.height * float(n) / 4}, n);
    int32_t row = 0;
    for (const char* id : textIds) {
        TextId text = nullptr;
        // Each text id is made for a single setText call and released right after it.
        make_text_id(text, id);
        drawer->setText(row++, text);
        release_text_id(text);
    }
    return drawer;
}

CRefPtr<CFrame> createContextMenu(const CRectF& R) {
    CRefPtr<CFrame> frame(new CFrame());
    frame->setRect(R);
    // The top fifth of the frame is kept for the bookmark row; the menu rows start below it.
    const float top = 0.2f * R.height;
    CRefPtr<CContextMenuFSM> fsm(new CContextMenuFSM());
    fsm->setMenuRect({R.x, R.y + top, R.width, R.height - top});
    fsm->start();
    frame->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
    // m is a quarter of the menu area, which is a fifth of R. For R 100 tall: top 20, m 20, and
    // the drawer rect starts at R.y and is 80 tall, so its single row covers 0 to 20, the top
    // fifth.
    const float m = 0.25f * (R.height - top);
    CRefPtr<CContextMenuDrawer> bookmark = make_context_menu_rows({R.x, R.y + top - m, R.width, 4 * m}, {"T_ID_ADD_BOOKMARK"});
    bookmark->setActive(false);
    frame->setDrawer(CRefPtr<CDrawer>(bookmark.get()));
    frame->setVisible(false, false);
    return frame;
}

CRefPtr<CFrame> createRoutingContextMenu(const CRectF& R) {
    CRefPtr<CFrame> frame(new CFrame());
    frame->setRect(R);
    const float top = 0.2f * R.height;
    CRefPtr<CRoutingContextMenuFSM> fsm(new CRoutingContextMenuFSM());
    fsm->setMenuRect({R.x, R.y + top, R.width, R.height - top});
    fsm->start();
    frame->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
    frame->setVisible(false, false);
    return frame;
}

}  // namespace zozodi
