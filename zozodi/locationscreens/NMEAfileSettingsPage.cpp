/*
 * Paints the NMEA replay settings page and turns presses on it into actions. The drawer records
 * each element's rectangle while painting, and the machine's onMouse hit-tests against those
 * rectangles, so a press can only land after a first draw. The machine holds the pressed element
 * from press to release. It copies the current replay provider's file into the drawer when the
 * page is activated and stores the file chosen in the open-file dialog. On connect it hands the
 * drawer's file and speed to the provider before starting the location manager.
 */
#include "zozodi/locationscreens/NMEAfileSettingsPage.h"

#include "platform/log.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/FileOpenEvents.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/CNMEAfileProvider.h"
#include "zozodi/locationscreens/GpsPageTexts.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CNMEAfileSettingsDrawer, CDrawer, "zozodi.framedrawer.NMEAfileSettingsDrawer")
ZOZODI_REGISTER_CLASS(CNMEAfileSettingsFSM, CFrameFSM, "zozodi.fsm.frame.NMEAfileSettingsFSM")

namespace {

// One factor per speed button, in button order: index 2 gives 0.25 and index 7 gives 8.
constexpr float kSpeedFactors[6] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

// The look of a button: thick line and selected colours when `on`.
void buttonLook(CGraphContext& gc, bool on) {
    gc.setLineWidth(theme_line_width(on));
    setStroke(gc, theme_frame_color(on));
    setFill(gc, theme_fill_color(on));
}

// A caption centred in the button, baseline 0.3 of its height above its bottom.
void caption(CGraphContext& gc, const CRectF& b, const CString& text, float size, bool on) {
    gc.setFontSize("Tahoma", size);
    const float width = gc.getTextWidth(text.c_str(), text.byteSize() - 1);
    setFill(gc, theme_text_color(on));
    gc.setTextPosition(b.x + (b.width - width) / 2, b.y + b.height - 0.3f * b.height);
    gc.showText(text.c_str(), text.byteSize() - 1);
}

}  // namespace

// Speed index 4 reads kSpeedFactors[2], which is 1.0; an index outside 2 to 7, such as a button id
// or none, gives the neutral 1.0 rather than reading outside the table.
float CNMEAfileSettingsDrawer::speedFactor(int32_t speedIndex) {
    return speedIndex >= firstSpeed && speedIndex <= lastSpeed ? kSpeedFactors[speedIndex - firstSpeed] : 1.0f;
}

const char* CNMEAfileSettingsDrawer::speedLabel(int32_t speedIndex) {
    // Same range check as speedFactor; outside 2 to 7 the label is empty.
    return speedIndex >= firstSpeed && speedIndex <= lastSpeed ? replay_speed_label(speedIndex - firstSpeed) : "";
}

int32_t CNMEAfileSettingsDrawer::hitTest(CPointF p) const {
    for (int32_t i = 0; i < int32_t(m_HitRects.size()); ++i) {
        const CRectF& r = m_HitRects[size_t(i)];
        // Before the first draw every rectangle has zero size, so no point passes this test and
        // the result is none.
        if (r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height) return i;
    }
    return none;
}

void CNMEAfileSettingsDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // Row height s is 14% of the height and g is the gap between the three rows; three rows and
    // two gaps must fit in h - 2m. With h = 100 and w = 200: s = 14, m = 5, room = 48, and g stays
    // 10.
    float s = 0.14f * h;
    const float m = 0.025f * w;
    const float left = x + m, top = y + m, width = w - 2 * m;
    const float room = h - 2 * m - 3 * s;
    float g = 10.0f;
    if (room <= 0) {
        // With no room left the rows shrink, so that 3s + 2g with g = 2 equals h - 2m exactly.
        s = (h - 2 * m - 4.0f) / 3;
        g = 2.0f;
    } else if (room < 20.0f) {
        // With less than two full gaps of room the room is split, so 3s + 2g again fills h - 2m.
        g = room / 2;
    }
    gc.setAntialias(true);

    // The file row with the file's name.
    const CRectF row{left, top, width, s};
    gc.setLineWidth(theme_line_width(false));
    setStroke(gc, theme_frame_color(false));
    gc.beginPath();
    gc.addRoundedRect(row, 0.2f, 0.3f);
    gc.drawCurrentPath(kDrawStroke);
    const CString name = fileName.getFileName();
    gc.setFontSize("Tahoma", 0.55f * s);
    setFill(gc, theme_text_color(false));
    // The baseline sits 0.3 s above the row's bottom, the same place caption uses.
    gc.setTextPosition(left + 0.1f * s, top + s - 0.3f * s);
    gc.showText(name.c_str(), name.byteSize() - 1);

    // Browse at the row's right end: square left corners, rounded right ones.
    const CRectF b{left + width - 3 * s, top, 3 * s, s};
    // Browse covers the right 3s of the file row, drawn over its stroked outline; its rectangle is
    // recorded for hitTest.
    m_HitRects[browseButton] = b;
    const bool browseOn = pressedIndex == browseButton;
    // r is the corner radius; the curve's control points lie k = 0.3 r along each edge from the
    // curve's ends.
    const float r = 0.2f * s, k = 0.3f * r;
    const float right = b.x + b.width, bottom = b.y + b.height;
    buttonLook(gc, browseOn);
    gc.beginPath();
    gc.moveTo(b.x, b.y);
    gc.lineTo(right - r, b.y);
    gc.curveTo(right - r + k, b.y, right, b.y + r - k, right, b.y + r);
    gc.lineTo(right, bottom - r);
    gc.curveTo(right, bottom - r + k, right - r + k, bottom, right - r, bottom);
    gc.lineTo(b.x, bottom);
    gc.closePath();
    gc.drawCurrentPath(kDrawFillStroke);
    caption(gc, b, text_of_id("T_ID_BROWSE"), 0.55f * s, browseOn);

    // The six speeds.
    for (int32_t i = firstSpeed; i <= lastSpeed; ++i) {
        // Six equal slots span the width, each 1 unit narrower and shifted 0.5 so that neighbours
        // leave a gap; with width 190 each slot is about 30.7 wide. Element ids 2 to 7 double as
        // hit-rectangle indices.
        const CRectF sb{left + 0.5f + float(i - firstSpeed) * width / 6, top + s + g, width / 6 - 1.0f, s};
        m_HitRects[size_t(i)] = sb;
        // A speed shows as on when it is the selected speed, not while it is held.
        const bool on = i == speedIndex;
        buttonLook(gc, on);
        gc.beginPath();
        gc.addRoundedRect(sb, 0.2f, 0.3f);
        gc.drawCurrentPath(kDrawFillStroke);
        caption(gc, sb, CString(speedLabel(i)), 0.55f * s, on);
    }

    // Connect, or disconnect while the manager runs.
    const CRectF c{left + 0.25f * width, top + 2 * (s + g), 0.5f * width, s};
    m_HitRects[connectButton] = c;
    const bool connectOn = pressedIndex == connectButton;
    buttonLook(gc, connectOn);
    gc.beginPath();
    gc.addRoundedRect(c, 0.2f, 0.3f);
    gc.drawCurrentPath(kDrawFillStroke);
    const GpsPageTexts& texts = gps_page_texts();
    // The caption follows the manager's running state at paint time, so after connect it changes
    // only once the page is redrawn.
    caption(gc, c, (CLocationManager::instance().isRunning() ? texts.disconnect : texts.connect).text(),
            0.55f * c.height, connectOn);
}

// The machine keeps one do-nothing state; all its work happens in handle and onMouse.
void CNMEAfileSettingsFSM::getInitialState(CRefPtr<CFSMState>& state) { state = CRefPtr<CFSMState>(new CNopState()); }

CNMEAfileSettingsDrawer* CNMEAfileSettingsFSM::drawer() const {
    return queryAs<CNMEAfileSettingsDrawer>(getDrawer().get());
}

void CNMEAfileSettingsFSM::handle(CRefPtr<CEvent>& event) {
    if (event && queryAs<CLocationProviderActivateEvent>(event.get())) {
        CNMEAfileSettingsDrawer* d = drawer();
        CRefPtr<CLocationProvider> current = CLocationManager::instance().getProvider();
        // The page takes the provider's file only when the current provider is the NMEA file
        // provider; otherwise the drawer keeps what it had.
        if (auto* file = queryAs<CNMEAfileProvider>(current.get()); d && file) {
            d->fileName = file->file();
            // Shown at the fastest replay, whatever the provider last used.
            d->speedIndex = CNMEAfileSettingsDrawer::lastSpeed;
        }
        platform::log_printf("CNMEAfileSettingsFSM: shows the replay page");
        return;
    }
    // Deactivation is consumed here and is not passed to the base machine.
    if (event && queryAs<CLocationProviderDeactivateEvent>(event.get())) return;
    if (auto* answer = event ? queryAs<CGetFileNameEvent>(event.get()) : nullptr) {
        // Kept on the page only: the provider gets the file on connect.
        if (CNMEAfileSettingsDrawer* d = drawer()) d->fileName = answer->getFileName();
        platform::log_printf("CNMEAfileSettingsFSM: takes the file %s", answer->getFileName().c_str());
        return;
    }
    // Every other event goes to the base machine.
    CFrameFSM::handle(event);
}

namespace {
// The one event class the root-queue handler takes: the open-file dialog's answer, which then
// reaches handle.
const CClassInfo* const kAnswerClasses[] = {&CGetFileNameEvent::classInfo()};
}  // namespace

void CNMEAfileSettingsFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    // Installed after the base attach, and removed before the base detach with the same arguments,
    // so that the two calls pair up.
    if (root) root->queue().installHandler(CRefPtr<CEventHandler>(this), 1, kAnswerClasses);
}

void CNMEAfileSettingsFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    if (root) root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), 1, kAnswerClasses);
    CFrameFSM::detachFromRoot(root);
}

void CNMEAfileSettingsFSM::browse() {
    // Replay files only, with the subfolders to walk into; the listing
    // starts in the program folder, where the shipped drives are.
    platform::log_printf("CNMEAfileSettingsFSM: browses for a replay file");
    // The filter string and attribute flags go to the dialog; the chosen file comes back later as
    // a CGetFileNameEvent through the handler installed in attachToRoot.
    post_open_file_dialog(CString("nm|nmea"), CInitFileOpenEvent::attrFiles | CInitFileOpenEvent::attrFolders, CPath(),
                          CPath());
}

void CNMEAfileSettingsFSM::connect(const CNMEAfileSettingsDrawer& d) {
    CLocationManager& manager = CLocationManager::instance();
    CRefPtr<CLocationProvider> current = manager.getProvider();
    auto* file = queryAs<CNMEAfileProvider>(current.get());
    // Without an NMEA file provider as the current provider, connect does nothing.
    if (!file) return;
    // While the manager runs, the same button stops it and posts a stop event; the drawer's file
    // and speed are left untouched.
    if (manager.isRunning()) {
        manager.stop(false);
        postEvent(CRefPtr<CEvent>(new CLPStopEvent(0)));
        return;
    }
    const float factor = CNMEAfileSettingsDrawer::speedFactor(d.speedIndex);
    platform::log_printf("CNMEAfileSettingsFSM: connects %s at %g", d.fileName.c_str(), double(factor));
    // The provider gets the file and factor before start, so the replay begins with them; index 7
    // gives factor 8.
    file->setFileAndSpeed(d.fileName, factor);
    manager.start();
    postEvent(CRefPtr<CEvent>(new CLPStartEvent()));
}

bool CNMEAfileSettingsFSM::onMouse(int32_t kind, CPointF point) {
    CNMEAfileSettingsDrawer* d = drawer();
    CFrame* f = frame();
    if (!d || !f) return false;
    const int32_t element = d->hitTest(point);
    // Kind 1 is a press: only a press on an element is taken, and it captures input.
    if (kind == 1) {
        if (element == CNMEAfileSettingsDrawer::none) return false;
        f->captureInput();
        m_PressedIndex = element;
        // Speed buttons are remembered in m_PressedIndex but are never shown pressed.
        d->pressedIndex = element < CNMEAfileSettingsDrawer::firstSpeed ? element : CNMEAfileSettingsDrawer::none;
        request_redraw(d->hitRect(element));
        return true;
    }
    // Only a release (kind 2) of a captured press is handled; other kinds are passed on.
    if (kind != 2 || !f->isCapturing()) return false;
    // The action runs only when the release lands on the element that was pressed; a release
    // elsewhere just cancels.
    if (element != CNMEAfileSettingsDrawer::none && element == m_PressedIndex) {
        if (element >= CNMEAfileSettingsDrawer::firstSpeed) {
            d->speedIndex = element;
        } else if (element == CNMEAfileSettingsDrawer::connectButton) {
            connect(*d);
        } else {
            browse();
        }
        request_full_redraw();
    }
    // Capture and both pressed indices are cleared on every handled release, whether or not an
    // action ran.
    f->releaseInput();
    m_PressedIndex = CNMEAfileSettingsDrawer::none;
    d->pressedIndex = CNMEAfileSettingsDrawer::none;
    return true;
}

}  // namespace zozodi
