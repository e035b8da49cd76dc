/*
 * Runs the query page. Typed characters go both into the drawer's text and into a coordinate
 * recogniser. Once the recogniser fails, the text is searched as a name, the keyboard keeps only
 * the keys that can continue a match, and one to three matches arm a delayed search. The shared
 * delayed-search event carries the time of its latest arming, and a time of zero disarms it.
 * Activating the root shows the keyboard, pushes the title and pauses the GPS broadcast;
 * deactivating undoes these and puts back the stored view mode.
 */
#include "zozodi/search/CAddressSearchInputState.h"

#include "navcore/store2/keyword_index.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CInputEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/mapscreen/CHazeDrawer.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/CNavcoreRoot.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/mapscreen/PauseGpsDispatch.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "zozodi/search/CAddrSrchInputDrawer.h"
#include "zozodi/search/CKeyboardFSM.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/KeyboardEvents.h"
#include "zozodi/search/KeyboardSettings.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddressSearchInputState, CFrameState, "zozodi.frame.state.addrsrch.input")

namespace {

using D = CAddrSrchInputDrawer;

// Accepts Unicode scalar values from the space upward. It rejects DEL, values beyond 0x10FFFF and
// the surrogate range, and control characters below 0x20.
bool validText(uint32_t ch) {
    return ch >= 0x20 && ch != 0x7F && ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF);
}

}  // namespace

CAddressSearchInputState::CAddressSearchInputState() : CAddressSearchInputState(Sources()) {}

CAddressSearchInputState::CAddressSearchInputState(Sources sources) : m_Sources(std::move(sources)) {
    // Default hooks, used unless the page was built with its own: the pause goes to the GPS
    // dispatch, and the view mode comes from the main settings.
    if (!m_Sources.broadcastPause) m_Sources.broadcastPause = [](uint8_t pause) { post_pause_dispatch_gps_pos(pause != 0); };
    if (!m_Sources.viewMode) m_Sources.viewMode = [] { return MainSettings::instance().getView3D(); };
    m_Parser.reset();
}

CAddressSearchInputState::~CAddressSearchInputState() {
    // Unhooks only while this page is still the layouts' listener, so a registration by another
    // page stays.
    if (layouts().listener() == this) layouts().setListener(nullptr);
}

KeyboardLayouts& CAddressSearchInputState::layouts() const {
    return m_Sources.layouts ? *m_Sources.layouts : KeyboardLayouts::instance();
}

CObjectSearchResults& CAddressSearchInputState::results() const {
    return m_Sources.results ? *m_Sources.results : CObjectSearchResults::instance();
}

CAddrSrchInputDrawer* CAddressSearchInputState::drawer() const { return queryAs<D>(getStateDrawer().get()); }

int64_t CAddressSearchInputState::now() const {
    // Uses the root queue's clock when the page is in a frame with a root, so arming and checking
    // use the same clock as the queued delay. Otherwise it uses the platform tick count.
    if (CRefPtr<CFrame> frame = getFrame())
        if (CRefPtr<CRootFrame> root = frame->getRoot()) return root->queue().now();
    return int64_t(platform::tick_count_ms());
}

CString CAddressSearchInputState::text() const {
    const D* d = drawer();
    return d ? d->text() : CString();
}

void CAddressSearchInputState::setText(const CString& text) {
    if (D* d = drawer()) d->setText(text);
}

void CAddressSearchInputState::repaintPart(int32_t part) const {
    // Repaints only once the drawer is laid out, and only for a valid part index.
    if (const D* d = drawer(); d && d->isLaidOut() && part >= 0 && part < D::kParts) request_redraw(d->part(part));
}

bool CAddressSearchInputState::typeable(uint32_t ch) const {
    if (!validText(ch)) return false;
    // A space is typeable on every layout, even one whose rows hold no space.
    if (ch == ' ') return true;
    const KeyboardLayout* layout = layouts().current();
    // Without a current layout, only the space can be typed.
    if (!layout) return false;
    for (const CString& row : layout->rows)
        for (size_t i = 0, n = row.length(); i < n; ++i) {
            const uint32_t c = row.charAt(i);
            // A multi-tap key's characters are cut by "|", which no key types.
            if (c == ch && !(c == '|' && layout->code == KeyboardLayout::multiTap)) return true;
        }
    return false;
}

void CAddressSearchInputState::postActiveButtons() { postEvent(CRefPtr<CEvent>(active_buttons_event_instance().get())); }

void CAddressSearchInputState::showKeyboard(bool show) {
    postEvent(CRefPtr<CEvent>(new CShowFrameEvent(&CKeyboardFSM::classInfo(), show, true)));
}

void CAddressSearchInputState::resetCoordinate() {
    m_CharsSinceFailed = 0;
    m_Parser.clearCharacters();
    m_Parser.clearGroups();
    m_Parser.reset();
}

// --- the delayed search

int64_t CAddressSearchInputState::autoSearchArmedAt() const {
    // The arming time lives in the shared event instance, not in the page, so every queued copy of
    // that event sees the latest stamp.
    return checkdelayedautosearch_event_instance()->m_KeystrokeTime;
}

void CAddressSearchInputState::disarmAutoSearch() { checkdelayedautosearch_event_instance()->m_KeystrokeTime = 0; }

void CAddressSearchInputState::armAutoSearch() {
    CRefPtr<CAddrSrchCheckDelayedAutoSearchEvent> check = checkdelayedautosearch_event_instance();
    check->m_KeystrokeTime = now();
    // Posted again while an earlier arming still waits, it is stamped anew:
    // every copy in the queue then falls due at the new time.
    postEvent(CRefPtr<CEvent>(check.get()), kAutoSearchDelayMs);
}

bool CAddressSearchInputState::autoSearchDue() const {
    const int64_t armed = autoSearchArmedAt();
    // Due once at least kAutoSearchDueMs have passed since the latest arming; zero means disarmed.
    // An earlier queued copy that arrives sooner does nothing.
    return armed != 0 && uint64_t(now() - armed) >= uint64_t(kAutoSearchDueMs);
}

// --- typing

void CAddressSearchInputState::onKeyboardChar(uint32_t ch) {
    const CString typed = text();
    // A character that no key here types, or one too many, changes
    // nothing: neither the text nor the recogniser.
    if (!typeable(ch) || typed.length() >= kMaxTextLength) return;
    // Any keystroke cancels a pending delayed search; updateKeyboard may arm it again below.
    disarmAutoSearch();
    if (m_CharsSinceFailed != 0) {
        // After a failure the recogniser is no longer fed. The count records how many characters
        // lie past the failure, so deletions can find the way back.
        ++m_CharsSinceFailed;
    } else {
        m_Parser.feed(ch);
        // For example, if the third character makes the recogniser fail, the count becomes 1; two
        // more characters make it 3, and three deletions bring it back to 0.
        if (m_Parser.state() == CCoordinateParser::error) m_CharsSinceFailed = 1;
    }
    setText(typed + CString(char32_t(ch)));
    repaintPart(D::inputBox);
    // A name separator just typed does not arm the delayed search; any other character may.
    updateKeyboard(text(), !navcore::is_name_separator(ch));
}

void CAddressSearchInputState::onKeyboardDelete(bool final) {
    CString typed = text();
    if (!typed.empty()) {
        // Removes the last character. On empty text nothing is erased, but the recogniser is still
        // reparsed below.
        typed.erase(typed.length() - 1, typed.length());
        setText(typed);
        repaintPart(D::inputBox);
    }
    disarmAutoSearch();
    if (m_CharsSinceFailed != 0 && --m_CharsSinceFailed == 0) {
        // Back at the point of failure the text can again become a coordinate, so every key is
        // allowed again.
        layouts().clearAllowedChars();
        postActiveButtons();
    }
    // Reparsed from the whole remaining text, since the recogniser is only fed forward.
    m_Parser.parse(typed.c_str());
    // A non-final deletion leaves the key filter as it is, until onKeyboardDeleteEnd recomputes it
    // with auto search allowed.
    if (final) updateKeyboard(typed, false);
}

void CAddressSearchInputState::onKeyboardLayoutChanged(int32_t) {
    // The More symbols cell follows the new layout's pages.
    repaintPart(D::buttonBar);
    disarmAutoSearch();
}

void CAddressSearchInputState::onKeyboardDeleteEnd() { updateKeyboard(text(), true); }

void CAddressSearchInputState::updateKeyboard(const CString& typed, bool autoSearch) {
    platform::log_printf("CAddressSearchInputState::updateKeyboard(%s)", typed.c_str());
    // Empty text: every key is allowed and the recogniser starts over.
    if (typed.empty()) {
        layouts().clearAllowedChars();
        postActiveButtons();
        resetCoordinate();
        return;
    }
    // Still a possible coordinate: every key stays.
    if (m_CharsSinceFailed == 0) return;
    CObjectSearchResults& store = results();
    // When the search fails, the current allowed keys stay unchanged.
    if (!store.search(typed, navcore::invalid_obj_id)) return;
    CDynArray<int> next;
    store.getNextChars(next);
    layouts().setAllowedChars(next);
    postActiveButtons();
    const int matches = store.getCount();
    // Only one to three matches arm the delayed search; zero matches, or more than three, leave it
    // disarmed.
    if (autoSearch && matches >= 1 && matches <= 3) armAutoSearch();
}

void CAddressSearchInputState::onStartSearch() {
    disarmAutoSearch();
    showKeyboard(false);
    bool coordinate = false;
    if (m_CharsSinceFailed == 0) {
        // Finishing completes the group being typed: a copy keeps the
        // page's recogniser as the text left it.
        CCoordinateParser check = m_Parser;
        float lat = 0, lon = 0;
        coordinate = check.finish(lat, lon);
    }
    const CString typed = text();
    platform::log_printf("CAddressSearchInputState::onStartSearch(): %s", typed.c_str());
    CRefPtr<CAddrSrchRequestEvent> request = request_event_instance();
    request->m_Text = typed;
    // The flag travels as 0 or 1, together with the typed text, in the shared request event.
    request->m_bCoordinate = coordinate ? 1 : 0;
    postEvent(CRefPtr<CEvent>(request.get()));
}

// --- the page's life

void CAddressSearchInputState::enter(CRefPtr<CEvent>& event) {
    CEvent* e = event.get();
    if (queryAs<CSettingsBackEvent>(e)) {
        layouts().setListener(this);
        showKeyboard(true);
    } else if (queryAs<CDeactivateRootEvent>(e) || queryAs<CAddrSrchCheckDelayedAutoSearchEvent>(e)) {
        onReenter(event);
    }
}

void CAddressSearchInputState::leave(CRefPtr<CEvent>&) {
    if (layouts().listener() == this) layouts().setListener(nullptr);
    // An order the driver changed on this page is stored.
    KeyboardSettingsList& settings =
        m_Sources.keyboardSettings ? *m_Sources.keyboardSettings : KeyboardSettingsList::instance();
    settings.renumber();
}

void CAddressSearchInputState::onReenter(CRefPtr<CEvent>& event) {
    CEvent* e = event.get();
    if (queryAs<CActivateRootEvent>(e)) {
        activateRoot();
    } else if (queryAs<CDeactivateRootEvent>(e)) {
        deactivateRoot();
    } else if (queryAs<CAddrSrchCheckDelayedAutoSearchEvent>(e)) {
        // A key, a deletion, a layout change or a search started by hand
        // since the arming disarmed it.
        if (autoSearchDue()) onStartSearch();
    }
}

void CAddressSearchInputState::activateRoot() {
    layouts().setListener(this);
    setText(CString());
    showKeyboard(true);
    // The keyboard is shown before the page is painted.
    if (CRefPtr<CFrame> frame = getFrame())
        if (CRefPtr<CRootFrame> root = frame->getRoot()) root->queue().dispatch();
    // The flag keeps the title pushed only once, however often the root is activated, and lets
    // deactivateRoot pop only what was pushed.
    if (!m_bTitlePushed) {
        push_screen_title(CString("T_ID_ADDRESS"));
        m_bTitlePushed = true;
    }
    // 1 pauses the GPS position broadcast while the search is shown; deactivateRoot sends 0.
    broadcastPause(1);
    resetCoordinate();
}

void CAddressSearchInputState::deactivateRoot() {
    // A delayed search still queued starts nothing once the search is left.
    disarmAutoSearch();
    broadcastPause(0);
    if (m_bTitlePushed) {
        pop_screen_title();
        m_bTitlePushed = false;
    }
    restoreViewMode();
}

void CAddressSearchInputState::broadcastPause(uint8_t pause) { m_Sources.broadcastPause(pause); }

void CAddressSearchInputState::restoreViewMode() {
    auto* haze = queryAs<CHazeDrawer>(getDrawer().get());
    CNavcoreDrawer* map = haze ? queryAs<CNavcoreDrawer>(haze->background().get()) : nullptr;
    if (!map) return;
    // A stored mode of 1 stands for 3D here; nothing changes when the map already shows that mode.
    const bool view3D = m_Sources.viewMode() == 1;
    if (map->view().is3D() == view3D) return;
    map->setViewMode(view3D);
    // A render is asked for only when the map is open and not being zoomed or dragged.
    if (map->mapOpen() && !map->zooming() && !map->dragging()) map->requestRender(false);
}

// --- pointer and keys

bool CAddressSearchInputState::onMouse(int32_t kind, CPointF point) {
    if (!drawer()) return false;
    // Kind 1 is a press and 2 a release; other kinds are not handled.
    if (kind == 1) return press(point);
    if (kind == 2) return release(point);
    return false;
}

bool CAddressSearchInputState::press(CPointF point) {
    D* d = drawer();
    const int32_t hit = d->partAt(point);
    m_PressedPart = hit;
    if (hit == D::none) return false;
    // Input is captured from the press on; release acts only while the frame is still capturing.
    if (CRefPtr<CFrame> frame = getFrame()) frame->captureInput();
    if (hit == D::buttonBar) {
        // On the bar only the cell under the point is marked; the drawer's pressed part stays
        // unchanged.
        d->itemBar().setPressed(d->itemBar().hitTest(point), false);
    } else {
        d->setPressedPart(hit);
        repaintPart(hit);
    }
    return true;
}

bool CAddressSearchInputState::release(CPointF point) {
    D* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    // A release with no capture in progress is ignored.
    if (!frame || !frame->isCapturing()) return false;
    frame->releaseInput();
    const int32_t pressed = m_PressedPart;
    m_PressedPart = D::none;
    d->setPressedPart(D::none);
    repaintPart(pressed);
    const int32_t hit = d->partAt(point);
    // Moving off the pressed part before releasing cancels the tap, and the bar's pressed cell is
    // cleared.
    if (hit != pressed) {
        d->itemBar().setPressed(-1, true);
        return true;
    }
    if (hit == D::buttonBar) {
        const int cell = d->itemBar().hitTest(point);
        d->itemBar().setPressed(-1, true);
        // The cell is taken again at release, so the action is that of the cell under the release
        // point.
        switch (cell) {
            case D::itemBack: postLeaveRoot(CRefPtr<CEvent>()); break;
            case D::itemToMap: postUnwindRoot(CRefPtr<CEvent>()); break;
            case D::itemLanguages: postEvent(CRefPtr<CEvent>(keyboard_language_select_event_instance().get())); break;
            case D::itemMoreSymbols:
                // Moves to the layout's next symbol page and repaints the keyboard area.
                layouts().nextPage();
                repaintPart(D::keyboardArea);
                break;
            default: break;
        }
    } else if (hit == D::searchButton) {
        onStartSearch();
        repaintPart(D::searchButton);
    }
    return true;
}

bool CAddressSearchInputState::onKey(int32_t action, int32_t kind, int32_t code) {
    if (kind == 1) {
        // Kind 1 carries a character code, typed like a key of the on-screen keyboard.
        onKeyboardChar(uint32_t(code));
        return true;
    }
    if (kind != CKeyboardEvent::kDeviceKey || action != CKeyboardEvent::kActionPressed) return false;
    switch (code) {
        // The device's delete counts as final, so the key filter is recomputed at once.
        case CKeyboardEvent::keyDelete: onKeyboardDelete(true); return true;
        case CKeyboardEvent::keySearch: onStartSearch(); return true;
        // The page's way back is leaving the search, as its Back cell does.
        case CKeyboardEvent::keyBack: postLeaveRoot(CRefPtr<CEvent>()); return true;
        default: return false;
    }
}

}  // namespace zozodi
