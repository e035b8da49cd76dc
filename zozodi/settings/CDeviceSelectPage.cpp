/*
 * Lets the user pick a device group and a device variant from the device configuration's names in
 * two selectors, then either continue the start-up wizard or ask the settings' apply page to
 * confirm. The drawer owns the selectors and five rectangles that it lays out on its first draw;
 * the state reads those rectangles through the drawer's hitTest and acts only when a release lands
 * on the area that was pressed. Refilling the device list always follows a group change, because
 * the variants come from the selected group. The two modes differ only in the button labels and in
 * what the right button does.
 */
#include "zozodi/settings/CDeviceSelectPage.h"

#include <algorithm>
#include <cstring>

#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CDeviceInfo.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/settings/CLoaderFSM.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextBoxes.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/location/GPSsettings.h"
#include "zozodi/settings/SettingsEvents.h"
#include "zozodi/settings/SettingsPageSources.h"

namespace zozodi {

// The names belong to the first-run language page; these are reached by
// their records.
ZOZODI_REGISTER_CLASS_RECORD_ONLY(CDeviceSelectState, CFrameState, "zozodi.frame.state.loader.languages")
ZOZODI_REGISTER_CLASS_RECORD_ONLY(CDeviceSelectDrawer, CDrawer, "zozodi.drawer.loader.languages")

namespace {

// Half-open: a point on the right or bottom edge lies outside, so two rectangles that touch never
// both claim it.
bool contains(const CRectF& r, CPointF p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Lower-cased, then byte by byte including the shorter one's end: a
// prefix sorts first.
bool lessNoCase(CString a, CString b) {
    // Copies are taken by value, so lower-casing leaves the caller's strings alone.
    a.makeLower();
    b.makeLower();
    // byteSize counts the terminator, so n reaches the shorter string's end byte. For "ab" against
    // "abc", n is 3 and "ab\0" meets "abc"; the zero byte is lower than 'c', so "ab" sorts first.
    // Equal strings give 0 and so false, which keeps their order under stable_sort.
    const size_t n = std::min(a.byteSize(), b.byteSize());
    return std::memcmp(a.c_str(), b.c_str(), n) < 0;
}

// Copies the framework array into a std::vector so the names can be sorted.
std::vector<CString> toVector(const CDynArray<CString>& names) {
    std::vector<CString> out;
    for (size_t i = 0; i < names.size(); ++i) out.push_back(names[i]);
    return out;
}

// An empty name is listed under the localized fallback label, but its value stays empty, so
// selecting it stores an empty name.
void fill(CStringSelector& selector, const std::vector<CString>& names, const char* emptyLabel, const CString& stored) {
    selector.clearItems();
    const CString fallback = text_of_id(emptyLabel);
    for (const CString& name : sorted_device_names(names)) selector.addItem(name.empty() ? fallback : name, name);
    // The first item is selected before the stored value is sought; an empty list gets -1.
    selector.setSelection(selector.items().empty() ? -1 : 0);
    selector.selectValue(stored);
}

}  // namespace

std::vector<CString> sorted_device_names(std::vector<CString> names) {
    // stable_sort keeps names that compare equal, such as "GPS" and "gps", in the order the
    // configuration gave them.
    std::stable_sort(names.begin(), names.end(), lessNoCase);
    return names;
}

void applyDeviceSelection(bool confirmed, const CString& group, const CString& device) {
    // A declined confirmation leaves settings, configuration, GPS and screen densities untouched.
    if (!confirmed) return;
    MainSettings& settings = settings_page_main_settings();
    settings.setDeviceName(group);
    settings.setDeviceVariant(device);
    // Without a device configuration the names are still stored; only the merge of the device's
    // record is skipped.
    if (CDeviceConfig::hasInstance()) CDeviceConfig::getInstance().apply(group, device);
    GPSsettings& gps = GPSsettings::instance();
    // An empty port and a speed of 0 clear the GPS connection settings for the newly chosen
    // device.
    gps.port.set(CString());
    gps.baud.set(0);
    // The screen size page is offered again at the next start.
    CDeviceInfo::instance().setDpi(-1.0f, -1.0f);
}

// ---------------------------------------------------------------- drawer

void CDeviceSelectDrawer::fillGroups() {
    // With no device configuration instance both lists stay empty apart from nothing at all; the
    // selector then has no items and selection -1.
    const std::vector<CString> names =
        CDeviceConfig::hasInstance() ? toVector(CDeviceConfig::getInstance().getDeviceNames()) : std::vector<CString>();
    fill(m_Groups, names, "T_ID_DEFAULT_DEVICE_GROUP", settings_page_main_settings().getDeviceName());
}

// The variants belong to the given group, so this must run again whenever the group selection
// changes.
void CDeviceSelectDrawer::fillDevices(const CString& group) {
    const std::vector<CString> names = CDeviceConfig::hasInstance()
                                           ? toVector(CDeviceConfig::getInstance().getVariantNames(group))
                                           : std::vector<CString>();
    fill(m_Devices, names, "T_ID_DEFAULT_DEVICE", settings_page_main_settings().getDeviceVariant());
}

void CDeviceSelectDrawer::layout(const CRectF& r) {
    // The title bar takes the top 9% of the height; the button bar takes the bottom 12%, each
    // button a quarter of the width at either end.
    m_Rects[titleBar] = {r.x, r.y, r.width, 0.09f * r.height};
    m_Rects[leftButton] = {r.x, r.y + r.height - 0.12f * r.height, 0.25f * r.width, 0.12f * r.height};
    m_Rects[rightButton] = {r.x + r.width - 0.25f * r.width, m_Rects[leftButton].y, 0.25f * r.width,
                            0.12f * r.height};
    // c is the free height between the title bar's bottom and the buttons' top. With r = (0, 0,
    // 100, 100): title height 9, buttons at y 88, c = 79; the group selector sits at y 31.6 with
    // height 12.6, the device selector 23.7 lower at 55.3, both 70 wide from x 15.
    const float c = m_Rects[leftButton].y - (m_Rects[titleBar].y + m_Rects[titleBar].height);
    m_Rects[groupSelector] = {r.x + 0.15f * r.width, r.y + 0.4f * c, 0.7f * r.width, 1.4f * m_Rects[titleBar].height};
    m_Rects[deviceSelector] = m_Rects[groupSelector];
    m_Rects[deviceSelector].y += 0.3f * c;
    m_Groups.setRect(m_Rects[groupSelector]);
    m_Devices.setRect(m_Rects[deviceSelector]);
    // Groups are filled first because fillDevices reads the group selector's selection.
    fillGroups();
    fillDevices(selectedGroup());
    // From here on draw no longer lays out, so a later change of the drawing rectangle keeps the
    // first layout.
    m_bLaidOut = true;
}

int32_t CDeviceSelectDrawer::hitTest(CPointF p) const {
    // The rectangles are tried in enum order, selectors first, and the first that contains the
    // point wins; -1 means none.
    for (int32_t i = 0; i < 5; ++i)
        if (contains(m_Rects[i], p)) return i;
    return -1;
}

bool CDeviceSelectDrawer::onMouse(int32_t kind, CPointF point) {
    // Cleared on every event, so a release or move drops the pressed look that a press set below.
    m_Pressed = -1;
    bool taken = m_Groups.onMouse(kind, point);
    if (!taken) taken = m_Devices.onMouse(kind, point);
    // When neither selector took the event, the whole button bar is redrawn so a pressed button's
    // frame appears or disappears.
    if (!taken) {
        CRectF bar = m_Rects[leftButton];
        bar.width = m_Rects[rightButton].x + m_Rects[rightButton].width - bar.x;
        request_redraw(bar);
    }
    // Kind 1 is a press; only a press over a button marks it pressed.
    if (kind == 1) {
        if (contains(m_Rects[rightButton], point))
            m_Pressed = rightButton;
        else if (contains(m_Rects[leftButton], point))
            m_Pressed = leftButton;
    }
    return taken;
}

void CDeviceSelectDrawer::draw(const CRectF& r, CGraphContext& gc) {
    // Layout happens here on the first draw, so hitTest before the first draw sees five empty
    // rectangles.
    if (!m_bLaidOut) layout(r);
    gc.clear();
    gc.resetClip();
    gc.setAntialias(true);
    setFill(gc, theme_haze_color());
    gc.fillRect(r);
    setFill(gc, theme_fill_color(false));
    gc.fillRect(m_Rects[titleBar]);
    // In the wizard the title carries both the first-run and device-selection texts.
    const CString title = m_bFirstRun ? text_of_id("T_ID_FIRST_RUN") + " / " + text_of_id("T_ID_DEVICE_SELECTION")
                                      : text_of_id("T_ID_DEVICE_SELECTION");
    draw_text_box(m_Rects[titleBar], gc, title.c_str(), kAlignCentreY, false);

    CRectF bar = m_Rects[leftButton];
    bar.width = m_Rects[rightButton].x + m_Rects[rightButton].width - bar.x;
    const float thin = theme_line_width(false);
    gc.setLineWidth(thin);
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_fill_color(false));
    gc.fillRect(bar);
    gc.beginPath();
    // The bar's top line is drawn one line width down so its full width lies inside the bar.
    gc.moveTo(bar.x, bar.y + thin);
    gc.lineTo(bar.x + bar.width, bar.y + thin);
    gc.drawCurrentPath(kDrawStroke);
    const float m = 0.01f * bar.width;
    const struct {
        int32_t id;
        const char* label;
    } buttons[] = {{leftButton, m_bFirstRun ? "T_ID_QUIT" : "T_ID_CANCEL"},
                   {rightButton, m_bFirstRun ? "T_ID_NEXT" : "T_ID_APPLY"}};
    for (const auto& b : buttons) {
        CRectF box = m_Rects[b.id];
        CRectF::inflate(box, -m, -m);
        const bool pressed = m_Pressed == b.id;
        gc.setLineWidth(theme_line_width(pressed));
        setStroke(gc, theme_frame_color(pressed));
        gc.beginPath();
        gc.addRoundedRect(box, 0.2f, 0.3f);
        gc.drawCurrentPath(kDrawStroke);
        const CString label = text_of_id(b.label);
        float size = 0.55f * box.height;
        // shrink_font_to_width may lower size to fit; a non-positive width from it falls back to
        // measuring the label at the size now set, without its terminator.
        float width = shrink_font_to_width(gc, label, size, box.width, 1.0f);
        gc.setFontSize("Tahoma", size);
        if (!(width > 0)) width = gc.getTextWidth(label.c_str(), label.byteSize() - 1);
        setFill(gc, theme_text_color(false));
        gc.setTextPosition(box.x + (box.width - width) / 2, box.y + 0.7f * box.height);
        show_text(gc, label);
    }

    const CRectF& g = m_Rects[groupSelector];
    const CString heading = text_of_id("T_ID_SELECT_DEVICE");
    float size = 0.45f * g.height;
    float width = shrink_font_to_width(gc, heading, size, g.width, 1.0f);
    gc.setFontSize("Tahoma", size);
    if (!(width > 0)) width = gc.getTextWidth(heading.c_str(), heading.byteSize() - 1);
    setFill(gc, theme_text_color(false));
    // The baseline lands half a selector height above the group selector: -1.2h + 0.7h = -0.5h, so
    // with h 12.6 it sits 6.3 above.
    gc.setTextPosition(g.x + (g.width - width) / 2, g.y - 1.2f * g.height + 0.7f * g.height);
    show_text(gc, heading);
    m_Groups.draw(g, gc, false);
    m_Devices.draw(m_Rects[deviceSelector], gc, false);
}

// ---------------------------------------------------------------- state

void CDeviceSelectState::onReenter(CRefPtr<CEvent>& event) {
    // Only the settings' open event leaves first-run mode; enter forwards to this, so entering
    // with any other event keeps the wizard behaviour.
    if (!event || !queryAs<CSelectDeviceOpenEvent>(event.get())) return;
    m_bFirstRun = false;
    CRefPtr<CDrawer> own = getStateDrawer();
    if (auto* d = queryAs<CDeviceSelectDrawer>(own.get())) d->setFirstRun(false);
}

bool CDeviceSelectState::onMouse(int32_t kind, CPointF point) {
    CRefPtr<CDrawer> own = getStateDrawer();
    auto* d = queryAs<CDeviceSelectDrawer>(own.get());
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    // Hit-tested on press and again on release; the action needs both to name the same area.
    const int32_t b = d->hitTest(point);
    if (kind == 1) {
        m_DownIndex = b;
        // A press outside all five rectangles is left to others and captures nothing; a press on
        // the title bar is captured but no action follows.
        if (b == -1) return false;
        frame->captureInput();
        d->onMouse(1, point);
        return true;
    }
    // A release without a preceding captured press, and any other kind, is not handled.
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    d->onMouse(2, point);
    if (b == m_DownIndex) {
        switch (b) {
            case CDeviceSelectDrawer::groupSelector:
                // A new group needs its own variant list before the page is redrawn.
                d->fillDevices(d->selectedGroup());
                request_full_redraw();
                break;
            case CDeviceSelectDrawer::deviceSelector: request_full_redraw(); break;
            case CDeviceSelectDrawer::leftButton:
                if (m_bFirstRun)
                    postCloseApp();
                else
                    postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
                break;
            case CDeviceSelectDrawer::rightButton: {
                const CString group = d->selectedGroup(), device = d->selectedDevice();
                // In the wizard the choice is stored and applied at once, without the GPS and
                // screen-density reset that applyDeviceSelection performs.
                if (m_bFirstRun) {
                    MainSettings& settings = settings_page_main_settings();
                    settings.setDeviceName(group);
                    settings.setDeviceVariant(device);
                    if (CDeviceConfig::hasInstance()) CDeviceConfig::getInstance().apply(group, device);
                    postEvent(CRefPtr<CEvent>(new CNextDlgEvent()));
                } else {
                    // The choice travels with the question.
                    postEvent(CRefPtr<CEvent>(new CSettingsApplyEvent(
                        [group, device](int32_t answer) { applyDeviceSelection(answer != 0, group, device); })));
                }
                break;
            }
            default: break;
        }
    }
    // Reset after every captured release, so the next action needs a fresh press.
    m_DownIndex = -1;
    return true;
}

}  // namespace zozodi
