/*
 * Two settings pages share one drawer class and one state class; the FolderSetPage record passed
 * in is all that sets them apart. On its first draw the drawer lays out the title, the bar and the
 * selector, and fills the selector with sub-folders of the page folder under the program
 * directory. On entry by its own page event, the state pushes the caption, loads the stored name
 * from the main settings and selects it. Mouse kind 1 captures input over a region. Kind 2
 * releases it and then acts: Back or To Map pops the caption and posts, and the selector stores
 * its value.
 */
#include "zozodi/settings/FolderSetPages.h"

#include <cstring>

#include "zozodi/base/CDirIterator.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/settings/PageGeometry.h"
#include "zozodi/settings/SettingsEvents.h"
#include "zozodi/settings/SettingsPageSources.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapIconSetState, CFrameState, "zozodi.state.settings.mapiconset")
ZOZODI_REGISTER_CLASS(CMapIconSetDrawer, CDrawer, "zozodi.drawer.settings.mapiconset")
ZOZODI_REGISTER_CLASS(CVoiceSetState, CFrameState, "zozodi.state.settings.voiceguidanceset")
ZOZODI_REGISTER_CLASS(CVoiceSetDrawer, CDrawer, "zozodi.drawer.settings.voiceguidanceset")

const FolderSetPage& map_icon_set_page() {
    // The default set's image-size folders are no sets of their own.
    static const FolderSetPage page{&CMapIconSetEvent::classInfo(),
                                    "T_ID_MAP_ICON_SET_SETTINGS",
                                    "T_ID_MAP_ICON_SET",
                                    {"img", "poi"},
                                    {"100", "150", "200", "250"},
                                    [](MainSettings& s) { return s.getMapIconSet(); },
                                    [](MainSettings& s, const CString& v) { s.setMapIconSet(v); }};
    // The drawer keeps a reference to this record, so it must be a static that lives for the whole
    // run.
    return page;
}

const FolderSetPage& voice_set_page() {
    static const FolderSetPage page{&CVoiceGuidanceSetEvent::classInfo(),
                                    "T_ID_VOICE_GUIDANCE_SET_SETTINGS",
                                    "T_ID_VOICE_GUIDANCE_SET",
                                    {"audio"},
                                    {},
                                    [](MainSettings& s) { return s.getVoiceSet(); },
                                    [](MainSettings& s, const CString& v) { s.setVoiceSet(v); }};
    return page;
}

// ---------------------------------------------------------------- drawer

void CFolderSetDrawer::fillFolders() {
    // The selector is rebuilt from empty. Each name serves as both the label and the stored value.
    m_Selector.clearItems();
    CPath folder = getAppDirectory();
    for (const char* component : m_Page.folder) folder.append(CString(component));
    for (CDirIterator it(folder, CString(), false, 0); it.valid(); it.next()) {
        if (!it.isFolder() || (it.entryKind() & find_kind_hidden) != 0) continue;
        const CString name = it.getFileName();
        if (name == "." || name == "..") continue;
        bool skipped = false;
        // For the icon page, a folder named "100" is dropped, while a folder "night" stays a
        // choice.
        for (const char* s : m_Page.skipped) skipped = skipped || std::strcmp(name.c_str(), s) == 0;
        if (!skipped) m_Selector.addItem(name, name);
    }
    // The default entry stores the empty name.
    if (m_Selector.items().empty()) m_Selector.addItem(text_of_id("T_ID_DEFAULT"), CString());
    // Selecting 0 first gives the selector a selection before the stored name is tried.
    m_Selector.setSelection(0);
    m_Selector.selectValue(m_Current);
}

void CFolderSetDrawer::layout(const CRectF& r) {
    // Sizes are fractions of the page height: a 9% title at the top and a 12% bar at the bottom.
    // The selector takes the right 45% of the width, 15% high, just under the title plus a 2% gap.
    m_Spacing = 0.02f * r.height;
    m_Title = {r.x, r.y, r.width, 0.09f * r.height};
    m_TitlePanel.setRect(m_Title);
    m_Bar = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    m_ItemBar = CItemList();
    m_ItemBar.setRect(m_Bar);
    // The order matches BarItem, so indexes 0 to 3 are Back, To Map, Help and Apply. Help and
    // Apply are disabled and drawn blank.
    for (const char* id : {"T_ID_BACK", "T_ID_TO_MAP", "T_ID_HELP", "T_ID_APPLY"}) m_ItemBar.addItem(CString(id));
    m_ItemBar.setItemEnabled(barHelp, false);
    m_ItemBar.setItemEnabled(barApply, false);
    m_ItemBar.setBlankWhenDisabled(true);
    m_SelectorArea = {r.x + r.width - 0.45f * r.width, r.y + 0.09f * r.height + m_Spacing, 0.45f * r.width,
                      0.15f * r.height};
    // The folders are read only here, so a set added later appears only in a new drawer.
    fillFolders();
    m_bLaidOut = true;
}

int32_t CFolderSetDrawer::region(CPointF p) const {
    // Checked in this order, so where the areas overlap the title wins, then the bar.
    if (page_rect_contains(m_Title, p)) return titleRegion;
    if (page_rect_contains(m_Bar, p)) return barRegion;
    if (page_rect_contains(m_SelectorArea, p)) return selectorRegion;
    return noRegion;
}

void CFolderSetDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    // Layout uses the first rect it sees, and later size changes do not redo it.
    if (!m_bLaidOut) layout(rect);
    // Each part is drawn only when it meets the clip rect.
    if (CRectF::intersects(clip, m_Title)) m_TitlePanel.draw(gc);
    if (CRectF::intersects(clip, m_Bar)) m_ItemBar.draw(gc);
    if (!CRectF::intersects(clip, m_SelectorArea)) return;
    // The label sits at the left, 3% in, with its baseline two thirds down the selector area. Its
    // font follows screen_text_scale.
    gc.setFontSize("Tahoma", 0.06f * rect.height * screen_text_scale());
    gc.setTextPosition(rect.x + 0.03f * rect.width, m_SelectorArea.y + 0.66f * m_SelectorArea.height);
    const ColorF c = theme_text_color(false);
    gc.setFillColor(c.r, c.g, c.b, c.a);
    show_text(gc, text_of_id(m_Page.label));
    m_Selector.draw(m_SelectorArea, gc, false);
}

// ---------------------------------------------------------------- state

CFolderSetDrawer* CFolderSetState::folderDrawer() const {
    // Null when the state's drawer is neither folder drawer, and every handler then does nothing.
    CRefPtr<CDrawer> own = getStateDrawer();
    if (auto* icons = queryAs<CMapIconSetDrawer>(own.get())) return icons;
    return queryAs<CVoiceSetDrawer>(own.get());
}

void CFolderSetState::onReenter(CRefPtr<CEvent>& event) {
    CFolderSetDrawer* drawer = folderDrawer();
    // Only this page's own event counts, so the caption is pushed once per entry or re-entry by
    // it.
    if (!drawer || !event || event->getClass() != drawer->page().pageEvent) return;
    push_screen_title(CString(drawer->page().caption));
    // The stored name is reloaded on each entry, replacing whatever the selector last showed.
    drawer->setCurrentValue(drawer->page().stored(settings_page_main_settings()));
    drawer->selector().selectValue(drawer->currentValue());
    request_full_redraw();
}

bool CFolderSetState::onMouse(int32_t kind, CPointF point) {
    CFolderSetDrawer* drawer = folderDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    const int32_t region = drawer->region(point);
    // Kind 1 over the bar, the selector or the title captures input. The bar also marks the item
    // under the point as pressed.
    if (kind == 1) {
        switch (region) {
            case CFolderSetDrawer::barRegion:
                frame->captureInput();
                drawer->itemBar().setPressed(drawer->itemBar().hitTest(point), false);
                return true;
            case CFolderSetDrawer::selectorRegion:
                drawer->selector().onMouse(1, point);
                frame->captureInput();
                return true;
            case CFolderSetDrawer::titleRegion: frame->captureInput(); return true;
            default: return false;
        }
    }
    // Kind 3 is swallowed while capturing. Kind 2 ends the capture before any action, even outside
    // every region.
    if (!frame->isCapturing()) return false;
    if (kind == 3) return true;
    if (kind != 2) return false;
    frame->releaseInput();
    if (region == CFolderSetDrawer::barRegion) {
        switch (drawer->itemBar().hitTest(point)) {
            case CFolderSetDrawer::barBack:
                // Undoes the caption that onReenter pushed. The back event takes the machine to
                // the list page.
                pop_screen_title();
                drawer->itemBar().setPressed(-1, false);
                postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
                break;
            case CFolderSetDrawer::barToMap:
                pop_screen_title();
                // To Map leaves the item pressed and posts an unwind with an empty event.
                drawer->itemBar().setPressed(-1, true);
                postUnwindRoot(CRefPtr<CEvent>());
                break;
            default: break;
        }
        return true;
    }
    if (region == CFolderSetDrawer::selectorRegion) {
        // The selector sees the release first, so the value read back is the one it now selects.
        drawer->selector().onMouse(2, point);
        drawer->setCurrentValue(drawer->selector().selectedValue());
        // Stored on every release, also when it did not change.
        drawer->page().store(settings_page_main_settings(), drawer->currentValue());
    }
    return true;
}

}  // namespace zozodi
