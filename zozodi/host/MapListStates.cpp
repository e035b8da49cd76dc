// The list page and the properties page of the map-opening machine.
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/host/CMapOpenDrawer.h"
#include "zozodi/host/CMapOpenFSM.h"
#include "zozodi/host/CMapPropertiesDrawer.h"
#include "zozodi/host/MapOpenEvents.h"
#include "zozodi/host/MapOpenStates.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapFoundState, CFrameState, "zozodi.frame.state.found")
ZOZODI_REGISTER_CLASS(CMapPropertiesState, CFrameState, "zozodi.frame.state.map_properties")

void CMapFoundState::enter(CRefPtr<CEvent>& event) {
    // Only a CMapFoundEvent sets first run and pushes titles; coming back from the properties page
    // keeps m_bFirstRun and the title stack as they were.
    if (auto* found = event ? queryAs<CMapFoundEvent>(event.get()) : nullptr) {
        m_bFirstRun = found->firstRun;
        // On first run an extra title goes under the selection title; CMapPropertiesState::leave
        // pops it as well when a map is opened.
        if (m_bFirstRun) push_screen_title(CString("T_ID_FIRST_RUN"));
        push_screen_title(CString("T_ID_SELECT_MAP"));
    }
    // From the check or back from the properties page.
    CRefPtr<CMapOpenDrawer> drawer;
    assignCast(drawer, getStateDrawer());
    auto* fsm = queryAs<CMapOpenFSM>(owner());
    if (!drawer) return;
    // Both ways in refresh the drawer from the machine's current map list.
    if (fsm) drawer->setMaps(fsm->maps());
    drawer->setFirstRun(m_bFirstRun != 0);
}

namespace {

enum : int32_t { mousePress = 1, mouseRelease = 2 };

}  // namespace

bool CMapFoundState::onMouse(int32_t kind, CPointF point) {
    CRefPtr<CMapOpenDrawer> drawer;
    assignCast(drawer, getStateDrawer());
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    if (kind == mousePress) {
        const int32_t region = drawer->hitTest(point);
        // The press region is kept so that the release can be matched to it. A press outside every
        // region is not captured and is reported as unhandled.
        m_PressedRegion = region;
        if (region == CMapOpenDrawer::none) return false;
        frame->captureInput();
        switch (region) {
            case CMapOpenDrawer::listRegion: drawer->pressAt(point); break;
            case CMapOpenDrawer::barRegion: drawer->bar().setPressed(drawer->bar().hitTest(point), true); break;
            case CMapOpenDrawer::pageUpRegion: drawer->pageButton(false).setPressed(true, false); break;
            case CMapOpenDrawer::pageDownRegion: drawer->pageButton(true).setPressed(true, false); break;
            default: break;
        }
        return true;
    }
    // Only a release that follows a captured press acts; other event kinds are left unhandled.
    if (kind != mouseRelease || !frame->isCapturing()) return false;
    frame->releaseInput();
    // A release elsewhere than the press only ends the capture.
    if (drawer->hitTest(point) != m_PressedRegion) return true;
    switch (m_PressedRegion) {
        case CMapOpenDrawer::listRegion: {
            CMapProperties* map = nullptr;
            // Only a row whose map has m_bOpened set leads to the properties page; rowAt fills map
            // only when it returns true.
            if (drawer->rowAt(point, map) && map->m_bOpened) {
                CMapPropertiesEvent& chosen = map_properties_event();
                chosen.map = map;
                chosen.firstRun = m_bFirstRun;
                postEvent(CRefPtr<CEvent>(&chosen));
            }
            break;
        }
        case CMapOpenDrawer::barRegion: {
            const int32_t item = drawer->bar().hitTest(point);
            // To map unwinds the root. Back closes the whole app on first run and otherwise leaves
            // the root. Any other item only has its pressed state cleared.
            if (item == CMapOpenDrawer::toMapItem)
                postUnwindRoot(nullptr);
            else if (item == CMapOpenDrawer::backItem && m_bFirstRun)
                postCloseApp();
            else if (item == CMapOpenDrawer::backItem)
                postLeaveRoot(nullptr);
            drawer->bar().setPressed(-1, true);
            break;
        }
        case CMapOpenDrawer::pageUpRegion:
            drawer->pageButton(false).setPressed(false, true);
            // The page button is released before paging, and only the list is redrawn.
            drawer->pageUp();
            drawer->requestListRedraw();
            break;
        case CMapOpenDrawer::pageDownRegion:
            drawer->pageButton(true).setPressed(false, true);
            drawer->pageDown();
            drawer->requestListRedraw();
            break;
        default: break;
    }
    return true;
}

void CMapPropertiesState::enter(CRefPtr<CEvent>& event) {
    auto* chosen = event ? queryAs<CMapPropertiesEvent>(event.get()) : nullptr;
    // Entering without a CMapPropertiesEvent changes nothing.
    if (!chosen) return;
    // The state keeps the map and first-run flag itself, because leave and the Open item read
    // them; the drawer gets them only if it exists.
    m_pSelectedMap = chosen->map;
    m_bFirstRun = chosen->firstRun;
    CRefPtr<CMapPropertiesDrawer> drawer;
    assignCast(drawer, getStateDrawer());
    if (drawer) {
        drawer->setSelectedMap(m_pSelectedMap);
        drawer->setFirstRun(m_bFirstRun != 0);
    }
    push_screen_title(CString("T_ID_MAP_PROPERTIES"));
}

void CMapPropertiesState::leave(CRefPtr<CEvent>& event) {
    // Opening from the first-run list also takes "T_ID_SELECT_MAP" off.
    if (m_bFirstRun && event && queryAs<COpenMapEvent>(event.get())) pop_screen_title();
    // The properties title pushed by enter always comes off.
    pop_screen_title();
}

bool CMapPropertiesState::onMouse(int32_t kind, CPointF point) {
    CRefPtr<CMapPropertiesDrawer> drawer;
    assignCast(drawer, getStateDrawer());
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    // The copyright view pages from anywhere on the page but the bar.
    auto toCopyright = [&](int32_t region, int32_t what) {
        if ((region == CMapPropertiesDrawer::fieldsRegion || region == CMapPropertiesDrawer::titleRegion) &&
            drawer->showsCopyright())
            drawer->copyright().onMouse(what, point);
    };
    if (kind == mousePress) {
        const int32_t region = drawer->hitTest(point);
        m_PressedRegion = region;
        if (region == CMapPropertiesDrawer::none) return false;
        frame->captureInput();
        if (region == CMapPropertiesDrawer::barRegion)
            drawer->bar().setPressed(drawer->bar().hitTest(point), true);
        else
            toCopyright(region, mousePress);
        return true;
    }
    if (kind != mouseRelease || !frame->isCapturing()) return false;
    frame->releaseInput();
    const int32_t region = drawer->hitTest(point);
    // A release in a different region from the press only ends the capture.
    if (region != m_PressedRegion) return true;
    if (region == CMapPropertiesDrawer::barRegion) {
        switch (drawer->bar().hitTest(point)) {
            // Back posts a new CSettingsBackEvent. Open reuses the shared open_map_event, carrying
            // the selected map's path. Tips has no case and does nothing.
            case CMapPropertiesDrawer::backItem: postEvent(CRefPtr<CEvent>(new CSettingsBackEvent())); break;
            case CMapPropertiesDrawer::toMapItem: postUnwindRoot(nullptr); break;
            case CMapPropertiesDrawer::openItem:
                if (m_pSelectedMap) {
                    COpenMapEvent& open = open_map_event();
                    open.path = m_pSelectedMap->m_Path;
                    postEvent(CRefPtr<CEvent>(&open));
                }
                break;
            default: break;
        }
        // Whatever item was hit, the bar's pressed state is cleared with a redraw.
        drawer->bar().setPressed(-1, true);
    } else {
        toCopyright(region, mouseRelease);
    }
    return true;
}

}  // namespace zozodi
