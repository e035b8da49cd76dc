/*
 * Runs the serial receiver's settings page as a two-state machine. CGPSSettingsState shows the
 * port and rate selectors and the button through CGPSPortInfoDrawer, and CFindGPSPortState runs a
 * try or a search. A release on the button posts PortTry or StartFindPort, which moves the machine
 * to the search. PortFound, PortNotFound or a deactivate moves it back, and a found port is saved
 * and handed to the current serial NMEA provider. The machine's handle drops stale search results
 * and passes progress to the search state.
 */
#include "zozodi/locationscreens/GpsSerialSettingsPage.h"

#include <cstdio>

#include "platform/log.h"
#include "zozodi/device/CCommPortEnumeratorWin32.h"
#include "zozodi/framework/AppRootHelpers.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextBoxes.h"
#include "zozodi/location/CGPSPortScanner.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/CNMEAcommProvider.h"
#include "zozodi/location/GPSsettings.h"
#include "zozodi/locationscreens/GpsPageTexts.h"
#include "zozodi/locationscreens/GpsPortEvents.h"
#include "zozodi/locationscreens/GpsPortSearch.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CGPSPortInfoDrawer, CDrawer, "zozodi.drawer.gpsportinfo")
ZOZODI_REGISTER_CLASS(CGPSSettingsState, CFrameState, "zozodi.state.frame.gpssettings")
ZOZODI_REGISTER_CLASS(CNMEAcommSettingsFSM, CFrameFSM, "zozodi.fsm.frame.NMEAcommSettingsFSM")

const int32_t CGPSSettingsState::gpsBaudRates[5] = {57600, 38400, 19200, 9600, 4800};

namespace {

// Only the byte sizes are compared, so the page's five rates must match the scanner's list in
// size, not in values.
static_assert(sizeof CGPSSettingsState::gpsBaudRates == sizeof CGPSPortScanner::speeds,
              "the page offers the rates the scanner probes");

template <class T>
T* eventAs(const CRefPtr<CEvent>& event) {
    return event ? queryAs<T>(event.get()) : nullptr;
}

// Edges included.
bool holds(const CRectF& r, CPointF p) { return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height; }

// The value of the port selector's automatic item, built once. portChoice() equal to it means no
// fixed port.
const CString& autoChoice() {
    static const CString value(auto_choice_label());
    return value;
}

// A point no selector holds: lets go of a pressed arrow without a step.
constexpr CPointF kNowhere{-1.0e6f, -1.0e6f};

}  // namespace

// --- the drawer

CGPSPortInfoDrawer::CGPSPortInfoDrawer() {
    make_text_id(m_PortLabel, "T_ID_PORT");
    make_text_id(m_BaudLabel, "T_ID_BAUD");
}

CGPSPortInfoDrawer::~CGPSPortInfoDrawer() {
    release_text_id(m_PortLabel);
    release_text_id(m_BaudLabel);
}

int32_t CGPSPortInfoDrawer::hitTest(CPointF point) const {
    // The button is checked first, so it can still be pressed while the location manager runs.
    // During that time both selectors are out of reach.
    if (holds(buttonRect, point)) return buttonArea;
    if (CLocationManager::instance().isRunning()) return noArea;
    if (holds(portRect, point)) return portArea;
    if (holds(baudRect, point)) return baudArea;
    return noArea;
}

void CGPSPortInfoDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    if (!pageActive) return;
    // A frame rect different from the last one repaints everything and recomputes the hit rects.
    // Otherwise only the parts that meet the clip rect are drawn.
    const bool whole = !rect_equal(rect, m_LastFrameRect);
    const CRectF clip = gc.getClipRect();
    const auto wanted = [&](const CRectF& r) { return whole || CRectF::intersects(clip, r); };
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const float c = w / 30;
    // Four rows of height rh separated by gaps of c. For example, w 300 and h 200 give c 10 and rh
    // 37.5, with rows at y+10, y+57.5 and y+105 and the button at y+152.5.
    const float rh = (h - c) / 4 - c;
    gc.setAntialias(true);

    const CRectF title{x + 0.05f * w, y + c, 0.9f * w, rh};
    if (wanted(title))
        draw_text_id_box(title, gc, gps_page_texts().disconnected.handle(), kAlignCentreX | kAlignCentreY, false,
                         false);

    CRectF rows = title;
    const CPointF screen = app_screen_size();
    // On a screen more than 1.4 times as wide as it is high, the rows are inset by a seventh of
    // the width on each side.
    if (screen.x > 1.4f * screen.y) CRectF::inflate(rows, -w / 7, 0);
    const float left = rows.x, width = rows.width;

    const float portY = title.y + rh + c;
    const float baudY = portY + rh + c;
    if (whole) {
        portRect = {left + width / 3, portY, 2 * width / 3, rh};
        baudRect = {left + width / 3, baudY, 2 * width / 3, rh};
        buttonRect = {left + width / 3, y + h - rh - c, 2 * width / 3, rh};
    }
    const CRectF portRow{left, portY, width, rh}, baudRow{left, baudY, width, rh};
    if (wanted(portRow)) {
        draw_text_id_box({left, portY, width / 3, rh}, gc, m_PortLabel, kAlignCentreY, false, false);
        portSelector.draw(portRect, gc, false);
    }
    if (wanted(baudRow)) {
        draw_text_id_box({left, baudY, width / 3, rh}, gc, m_BaudLabel, kAlignCentreY, false, false);
        baudSelector.draw(baudRect, gc, false);
    }
    if (wanted(buttonRect)) {
        const GpsPageTexts& texts = gps_page_texts();
        draw_text_id_box(buttonRect, gc, (manualMode ? texts.connect : texts.autodetect).handle(),
                         kAlignCentreX | kAlignCentreY, true, pressedArea == buttonArea);
    }
    m_LastFrameRect = rect;
}

// --- the settings state

CString& CGPSSettingsState::portChoice() {
    // Static, so the choice is shared by every settings state and outlives any one page. It starts
    // on the automatic value.
    static CString choice(auto_choice_label());
    return choice;
}

int32_t& CGPSSettingsState::baudChoice() {
    static int32_t choice = 0;
    return choice;
}

// Ports are listed once, through the same setup hook as the search, so the selector never gains
// ports that appear later. A missing enumerator leaves the list empty.
CGPSSettingsState::CGPSSettingsState() {
    CGPSPortScanner scanner;
    apply_gps_scanner_setup(scanner);
    std::unique_ptr<CCommPortEnumeratorWin32> ports = scanner.enumeratorFactory()();
    while (ports && ports->isActive() && !ports->isEnd()) {
        m_PortNames.push_back(ports->current());
        ports->next();
    }
    if (ports) ports->close();
}

CGPSPortInfoDrawer* CGPSSettingsState::drawer() const { return queryAs<CGPSPortInfoDrawer>(getStateDrawer().get()); }

void CGPSSettingsState::setManualMode(int32_t mode) {
    m_ManualMode = mode;
    if (CGPSPortInfoDrawer* d = drawer()) d->manualMode = mode;
}

void CGPSSettingsState::fillSelectors(CGPSPortInfoDrawer& d) {
    const CString automatic = text_of_id("T_ID_GPS_AUTO");
    d.portSelector.clearItems();
    // Index 0 is the automatic item in both selectors. buttonAction and onMouse treat any
    // selection above 0 as a fixed choice.
    d.portSelector.addItem(automatic, autoChoice());
    for (const CString& name : m_PortNames) d.portSelector.addItem(name, name);
    d.portSelector.setSelection(0);
    d.baudSelector.clearItems();
    d.baudSelector.addItem(automatic, 0);
    for (int32_t rate : gpsBaudRates) {
        char label[16];
        std::snprintf(label, sizeof label, "%d", rate);
        d.baudSelector.addItem(CString(label), rate);
    }
    d.baudSelector.setSelection(0);

    GPSsettings& settings = GPSsettings::instance();
    portChoice() = settings.port.get();
    baudChoice() = settings.baud.get();
    if (portChoice().empty()) {
        portChoice() = autoChoice();
        settings.port.set(portChoice());
    }
    // A saved port or rate no longer offered leaves its selector on the
    // automatic item while the choice keeps the saved value.
    d.portSelector.selectValue(portChoice());
    d.baudSelector.selectValue(baudChoice());
    // Manual mode depends on the port alone. A fixed port with no saved rate is then searched at
    // every rate by buttonAction.
    setManualMode(portChoice() != autoChoice() ? 1 : 0);
}

void CGPSSettingsState::connectFound(const CEvent& event) {
    const auto& found = static_cast<const CPortFoundEvent&>(event);
    CLocationManager& manager = CLocationManager::instance();
    CRefPtr<CLocationProvider> current = manager.getProvider();
    auto* serial = queryAs<CNMEAcommProvider>(current.get());
    // If the current provider is not serial NMEA, the find is dropped and nothing is saved.
    if (!serial) return;
    const CString port(found.portName);
    GPSsettings& settings = GPSsettings::instance();
    settings.port.set(port);
    settings.baud.set(found.baud);
    serial->setPortAndSpeed(port, found.baud);
    platform::log_printf("CGPSSettingsState: connects %s at %d", port.c_str(), found.baud);
    manager.start();
    postEvent(CRefPtr<CEvent>(new CLPStartEvent()));
}

void CGPSSettingsState::enter(CRefPtr<CEvent>& event) {
    // PortFound arrives here through the transition out of the search. It connects without
    // refilling the selectors.
    if (auto* found = eventAs<CPortFoundEvent>(event)) {
        connectFound(*found);
        return;
    }
    CGPSPortInfoDrawer* d = drawer();
    if (!d) return;
    if (eventAs<CLocationProviderDeactivateEvent>(event)) {
        d->pageActive = 0;
        return;
    }
    d->pageActive = 1;
    fillSelectors(*d);
}

void CGPSSettingsState::onReenter(CRefPtr<CEvent>& event) {
    CGPSPortInfoDrawer* d = drawer();
    if (!d) return;
    if (eventAs<CLocationProviderActivateEvent>(event)) {
        d->pageActive = 1;
        platform::log_printf("CGPSSettingsState: shows the serial port page");
    } else if (eventAs<CLocationProviderDeactivateEvent>(event)) {
        // Hidden while resting here (after a connect, a drop, or on leaving
        // the screen): probing now could read the very port a running
        // provider reads, so nothing is started.
        d->pageActive = 0;
    }
}

void CGPSSettingsState::buttonAction() {
    const CGPSPortInfoDrawer* d = drawer();
    const bool automaticPort = !d || d->portSelector.selection() <= 0;
    // A fixed port and rate try just that pair, and a fixed port without a rate searches that
    // port. Otherwise a search runs whose port is fixed only if one is selected: port auto with
    // rate 9600 searches every port at 9600.
    if (m_ManualMode && baudChoice() != 0) {
        postEvent(CRefPtr<CEvent>(new CPortTryEvent(portChoice(), baudChoice())));
    } else if (m_ManualMode) {
        // A saved port without a saved rate: that port at every rate.
        postEvent(CRefPtr<CEvent>(new CStartFindPortEvent(&portChoice(), 0)));
    } else {
        postEvent(CRefPtr<CEvent>(new CStartFindPortEvent(automaticPort ? nullptr : &portChoice(), baudChoice())));
    }
}

bool CGPSSettingsState::onMouse(int32_t kind, CPointF point) {
    CGPSPortInfoDrawer* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t area = d->hitTest(point);
    // Kind 1 starts a press. Kind 2 ends a press that holds the capture. Kind 3 is claimed only
    // while capturing.
    if (kind == 1) {
        if (area == CGPSPortInfoDrawer::noArea) return false;
        frame->captureInput();
        m_PressedArea = area;
        d->pressedArea = area;
        if (area == CGPSPortInfoDrawer::buttonArea) request_redraw(d->buttonRect);
        if (!d->portSelector.onMouse(1, point)) d->baudSelector.onMouse(1, point);
        return true;
    }
    if (kind == 3) return frame->isCapturing();
    if (kind != 2 || !frame->isCapturing()) return false;
    m_PressedArea = area;
    d->pressedArea = area;
    // A release outside every area moves the point to kNowhere, so a pressed selector lets go
    // without stepping.
    const CPointF at = area != CGPSPortInfoDrawer::noArea ? point : kNowhere;
    // A new port is saved at once and the rate is read from its selector. Unless both are fixed,
    // the rate goes back to automatic: a fixed port with rate auto leaves manual mode off.
    if (d->portSelector.onMouse(2, at) && d->portSelector.selectedItem()) {
        portChoice() = d->portSelector.selectedValue();
        GPSsettings::instance().port.set(portChoice());
        baudChoice() = d->baudSelector.selectedValue();
        if (d->portSelector.selection() > 0 && d->baudSelector.selection() > 0) {
            setManualMode(1);
        } else {
            setManualMode(0);
            d->baudSelector.setSelection(0);
            baudChoice() = 0;
        }
        request_redraw(d->baudRect);
        request_redraw(d->buttonRect);
    } else if (d->baudSelector.onMouse(2, at) && d->baudSelector.selectedItem()) {
        setManualMode(d->portSelector.selection() > 0 && d->baudSelector.selection() > 0 ? 1 : 0);
        baudChoice() = d->baudSelector.selectedValue();
        request_redraw(d->buttonRect);
    }
    // The button acts on release over it, after any selector change above, so it sends the choices
    // just made.
    if (area == CGPSPortInfoDrawer::buttonArea) buttonAction();
    frame->releaseInput();
    d->pressedArea = CGPSPortInfoDrawer::noArea;
    m_PressedArea = CGPSPortInfoDrawer::noArea;
    request_redraw(d->buttonRect);
    return true;
}

// --- the machine

void CNMEAcommSettingsFSM::getInitialState(CRefPtr<CFSMState>& state) {
    auto* settings = new CGPSSettingsState();
    settings->setDrawer(CRefPtr<CDrawer>(new CGPSPortInfoDrawer()));
    m_Settings = CRefPtr<CFSMState>(settings);
    auto* search = new CFindGPSPortState();
    search->setDrawer(CRefPtr<CDrawer>(new CGPSScanDrawer()));
    m_Search = CRefPtr<CFSMState>(search);
    // The search state is entered on StartFindPort or PortTry from the settings state. It returns
    // on a result or a deactivate, and the settings state is the starting state.
    addTransition(m_Settings, &CStartFindPortEvent::classInfo(), m_Search);
    addTransition(m_Settings, &CPortTryEvent::classInfo(), m_Search);
    addTransition(m_Settings, &CLocationProviderActivateEvent::classInfo(), m_Settings);
    addTransition(m_Search, &CPortFoundEvent::classInfo(), m_Settings);
    addTransition(m_Search, &CPortNotFoundEvent::classInfo(), m_Settings);
    addTransition(m_Search, &CLocationProviderDeactivateEvent::classInfo(), m_Settings);
    state = m_Settings;
}

void CNMEAcommSettingsFSM::handle(CRefPtr<CEvent>& event) {
    if (!event) return;
    auto* search = queryAs<CFindGPSPortState>(m_Search.get());
    const bool searching = search && currentState() == m_Search.get();
    // Progress is consumed here and never reaches the machine. Outside the search state it is
    // dropped.
    if (auto* progress = queryAs<CPortScanProgressEvent>(event.get())) {
        if (searching) search->takeProgress(*progress);
        return;
    }
    // Both result events carry their search number. For example, after search 3 is replaced by
    // search 4, a PortFound from search 3 is dropped.
    uint32_t resultOf = 0;
    bool isResult = false;
    if (auto* found = queryAs<CPortFoundEvent>(event.get())) {
        isResult = true;
        resultOf = found->searchNumber;
    } else if (auto* notFound = queryAs<CPortNotFoundEvent>(event.get())) {
        isResult = true;
        resultOf = notFound->searchNumber;
    }
    // The end of a search the page has given up on.
    if (isResult && (!searching || search->cancelled() || resultOf != search->searchNumber())) return;
    // Cancelling before the transition makes the running search post nothing more.
    if (searching && queryAs<CLocationProviderDeactivateEvent>(event.get())) search->cancel();
    CFrameFSM::handle(event);
}

namespace {

const CClassInfo* const* pageEventClasses() {
    static const CClassInfo* const classes[] = {&CLocationProviderDeactivateEvent::classInfo(),
                                                &CPortScanProgressEvent::classInfo()};
    return classes;
}

}  // namespace

void CNMEAcommSettingsFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    // Installed after the base attaches. detachFromRoot uninstalls it before the base detaches,
    // the reverse order.
    if (root) root->queue().installHandler(CRefPtr<CEventHandler>(this), 2, pageEventClasses());
}

void CNMEAcommSettingsFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    // A page taken off its screen mid-search stops searching, as when hidden.
    if (m_Search && currentState() == m_Search.get()) {
        CRefPtr<CEvent> hidden(new CLocationProviderDeactivateEvent());
        handle(hidden);
    }
    if (root) root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), 2, pageEventClasses());
    CFrameFSM::detachFromRoot(root);
}

}  // namespace zozodi
