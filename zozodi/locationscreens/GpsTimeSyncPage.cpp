/*
 * Implements the time-sync page: a drawer that lays itself out on its first paint and draws a
 * caption, a yes/no selector, a time-zone spinner and a four-button bar, and a state that turns
 * mouse input into selections, stores and navigation events. The drawer's public fields enabled,
 * offset, zoneName and wizard are the values the two share. The state fills them from MainSettings
 * on each entry, and store writes them back. A press captures input, so the matching release comes
 * back to this state wherever it lands.
 */
#include "zozodi/locationscreens/GpsTimeSyncPage.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/locationscreens/TimeZoneList.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CGpsTimeSyncEvent, CEvent, "zozodi.event.settings.gpstimesync")
ZOZODI_REGISTER_CLASS(CGpsTimeSyncDrawer, CDrawer, "zozodi.drawer.settings.gpstimesync")
ZOZODI_REGISTER_CLASS_RECORD_ONLY(CGpsTimeSyncState, CFrameState, "zozodi.state.settings.voiceguidanceset")

namespace {

// The left edge is inside and the right edge is not; both the top and bottom edges are outside.
// For x = 0 and width 10, p.x = 0 hits and p.x = 10 misses.
bool inside(const CRectF& r, CPointF p) { return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height; }

}  // namespace

void CGpsTimeSyncDrawer::layout(const CRectF& r) {
    // The guard keeps the bar from receiving its four items a second time, since they are added
    // without a clear.
    if (m_LaidOut) return;
    const float m = 0.02f * r.height;
    m_Margin = m;
    m_Areas[captionArea] = {r.x, r.y, r.width, 0.09f * r.height};
    m_Areas[barArea] = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    m_Areas[enableArea] = {r.x + r.width - 0.45f * r.width, r.y + 0.09f * r.height + m, 0.45f * r.width,
                           0.15f * r.height};
    const CRectF& e = m_Areas[enableArea];
    m_Areas[zoneArea] = {r.x, e.y + e.height + m, r.width, 0.15f * r.height};
    m_Caption.setRect(m_Areas[captionArea]);
    m_Buttons.setRect(m_Areas[barArea]);
    // Items are added in Button enum order (back or quit, to map, help, apply or next). The labels
    // depend on wizard, so wizard must be set before the first paint.
    m_Buttons.addItem(CString(wizard ? "T_ID_QUIT" : "T_ID_BACK"));
    m_Buttons.addItem(CString("T_ID_TO_MAP"));
    m_Buttons.addItem(CString("T_ID_HELP"));
    m_Buttons.addItem(CString(wizard ? "T_ID_NEXT" : "T_ID_APPLY"));
    m_Buttons.setItemEnabled(toMapButton, !wizard);
    m_Buttons.setItemEnabled(helpButton, false);
    // Outside the wizard every change is stored at once: nothing to apply.
    m_Buttons.setItemEnabled(applyButton, wizard);
    m_Buttons.setBlankWhenDisabled(true);

    m_Enable.clearItems();
    m_Enable.addItem("T_ID_YES", 1);
    m_Enable.addItem("T_ID_NO", 0);
    // Item 0 is Yes (value 1) and item 1 is No (value 0); the selection is reset before the stored
    // value picks its item.
    m_Enable.setSelection(0);
    m_Enable.selectValue(enabled);
    m_Enable.m_Background = false;

    CStrResMgr& strings = CStrResMgr::instance();
    const CLanguageDescriptor* fallback = strings.getFallbackLanguage();
    m_Zones.clearItems();
    // Entries come from the time-zone list for the current locale. A default CString stands in for
    // the fallback locale when no fallback language exists.
    for (const TimeZoneEntry& entry : buildTimeZoneEntries(ReadTZListData(), strings.localeId(strings.current()),
                                                           fallback ? fallback->localeId : CString(), offset))
        m_Zones.addItem(entry.label, entry.offset);
    m_Zones.setSelection(0);
    m_Zones.m_Background = false;
    // A stored name of an entry past the first keeps that entry; otherwise
    // the stored offset's entry is shown, and its label stored.
    if (m_Zones.selectText(zoneName) <= 0) {
        m_Zones.setSelection(0);
        m_Zones.selectValue(offset);
        // Copying the shown entry into zoneName first means the name stored next matches the label
        // on screen.
        takeSelectedZone();
        MainSettings::instance().setTimeZoneName(zoneName);
    }
    m_LaidOut = true;
}

// With no selected item, zoneName and offset keep their previous values.
void CGpsTimeSyncDrawer::takeSelectedZone() {
    if (const CSpinSelector::Item* item = m_Zones.selectedItem()) {
        zoneName = item->label;
        offset = item->value;
    }
}

// Areas are tried in index order. The fifth area stays zero-sized, so its zero width means no
// point can hit it.
int32_t CGpsTimeSyncDrawer::hitTest(CPointF point) const {
    for (int32_t i = 0; i < int32_t(m_Areas.size()); ++i)
        if (inside(m_Areas[size_t(i)], point)) return i;
    return noArea;
}

// The clip is read before it is reset, so each part is drawn only where it meets the region being
// repainted; the haze always covers the whole rectangle.
void CGpsTimeSyncDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    if (!m_LaidOut) layout(rect);
    const CRectF clip = gc.getClipRect();
    gc.resetClip();
    gc.setAntialias(true);
    const ColorF haze = theme_haze_color();
    gc.setFillColor(haze.r, haze.g, haze.b, haze.a);
    gc.fillRect(rect);
    if (CRectF::intersects(clip, m_Areas[captionArea])) m_Caption.draw(gc);
    if (CRectF::intersects(clip, m_Areas[barArea])) m_Buttons.draw(gc);
    const CRectF& e = m_Areas[enableArea];
    if (CRectF::intersects(clip, e)) {
        const CString caption = text_of_id("T_ID_GPS_TIME_SYNC_ENABLE");
        const ColorF text = theme_text_color(false);
        gc.setFontSize("Tahoma", 0.06f * rect.height * screen_text_scale());
        gc.setFillColor(text.r, text.g, text.b, text.a);
        // The caption starts 3% of the page height from the left, with its baseline at two thirds
        // of the enable row.
        gc.setTextPosition(rect.x + 0.03f * rect.height, e.y + 0.66f * e.height);
        gc.showText(caption.c_str(), caption.byteSize() - 1);
        m_Enable.draw(e, gc, false);
    }
    if (CRectF::intersects(clip, m_Areas[zoneArea])) m_Zones.draw(m_Areas[zoneArea], gc, false);
}

// Prefers the state's own drawer and falls back to the frame's. Returns null when neither is a
// CGpsTimeSyncDrawer.
CGpsTimeSyncDrawer* CGpsTimeSyncState::drawer() const {
    CRefPtr<CDrawer> own = getStateDrawer();
    if (!own) own = getDrawer();
    return queryAs<CGpsTimeSyncDrawer>(own.get());
}

// All three values are written on every call: after each selector release and on apply or next.
void CGpsTimeSyncState::store(const CGpsTimeSyncDrawer& d) const {
    MainSettings& settings = MainSettings::instance();
    settings.setTimeSyncEnabled(d.enabled);
    settings.setTimeZoneOffset(d.offset);
    settings.setTimeZoneName(d.zoneName);
}

// Any other event, including a null one, sets wizard mode.
void CGpsTimeSyncState::onReenter(CRefPtr<CEvent>& event) {
    // The wizard enters with events of its own.
    m_Wizard = !(event && queryAs<CGpsTimeSyncEvent>(event.get()));
    push_screen_title(CString("T_ID_GPS_TIME_SYNC"));
    if (CGpsTimeSyncDrawer* d = drawer()) {
        MainSettings& settings = MainSettings::instance();
        d->wizard = m_Wizard;
        d->enabled = settings.getTimeSyncEnabled();
        d->enableSelector().selectValue(d->enabled);
        d->offset = settings.getTimeZoneOffset();
        d->zoneSelector().selectValue(d->offset);
        d->zoneName = settings.getTimeZoneName();
        // The name is applied after the offset, so when the name is found, its entry is the one
        // shown.
        d->zoneSelector().selectText(d->zoneName);
    }
    request_full_redraw();
}

bool CGpsTimeSyncState::onMouse(int32_t kind, CPointF point) {
    CGpsTimeSyncDrawer* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t area = d->hitTest(point);
    // A press inside an area captures input; the caption captures without acting. A point outside
    // every area is not handled.
    if (kind == 1) {
        switch (area) {
            case CGpsTimeSyncDrawer::barArea:
                d->buttons().setPressed(d->buttons().hitTest(point), false);
                break;
            case CGpsTimeSyncDrawer::captionArea:
                break;
            case CGpsTimeSyncDrawer::enableArea:
                d->enableSelector().onMouse(1, point);
                // The enable value is taken at the press and taken again at the release.
                d->enabled = d->enableSelector().selectedValue();
                break;
            case CGpsTimeSyncDrawer::zoneArea:
                d->zoneSelector().onMouse(1, point);
                d->takeSelectedZone();
                break;
            default:
                return false;
        }
        frame->captureInput();
        return true;
    }
    // Without a capture nothing is handled. While capturing, kind 3 is consumed, and only kind 2
    // ends the capture.
    if (!frame->isCapturing()) return false;
    if (kind == 3) return true;
    if (kind != 2) return false;
    frame->releaseInput();
    CItemList& buttons = d->buttons();
    // Read before any reset, so the release can be matched with the press.
    const int32_t pressed = buttons.pressedIndex();
    // A selector pressed and released elsewhere lets go of its arrow.
    if (area != CGpsTimeSyncDrawer::enableArea && d->enableSelector().pressedArrow()) d->enableSelector().onMouse(2, point);
    if (area != CGpsTimeSyncDrawer::zoneArea && d->zoneSelector().pressedArrow()) d->zoneSelector().onMouse(2, point);
    if (area == CGpsTimeSyncDrawer::barArea) {
        const int32_t item = buttons.hitTest(point);
        // A button acts when released where it was pressed.
        if (item != -1 && item == pressed && item != CGpsTimeSyncDrawer::helpButton) {
            // Every acting button leaves the page. Back stores nothing: it ends the program in the
            // wizard and otherwise returns to the settings. To Map unwinds the root without
            // storing.
            pop_screen_title();
            if (item == CGpsTimeSyncDrawer::backButton) {
                buttons.setPressed(-1, false);
                if (m_Wizard)
                    postCloseApp();
                else
                    postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
            } else if (item == CGpsTimeSyncDrawer::toMapButton) {
                buttons.setPressed(-1, true);
                postUnwindRoot(CRefPtr<CEvent>());
            } else {
                // Apply or Next stores first, then moves to the next dialog in the wizard or back
                // to the settings.
                buttons.setPressed(-1, true);
                store(*d);
                if (m_Wizard)
                    postEvent(CRefPtr<CEvent>(new CNextDlgEvent()));
                else
                    postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
            }
            return true;
        }
    } else if (area == CGpsTimeSyncDrawer::enableArea) {
        // A release inside a selector applies the choice and stores it at once, in either mode.
        d->enableSelector().onMouse(2, point);
        d->enabled = d->enableSelector().selectedValue();
        store(*d);
    } else if (area == CGpsTimeSyncDrawer::zoneArea) {
        d->zoneSelector().onMouse(2, point);
        d->takeSelectedZone();
        store(*d);
    }
    // No button stays drawn pressed.
    if (pressed != -1) buttons.setPressed(-1, true);
    return true;
}

}  // namespace zozodi
