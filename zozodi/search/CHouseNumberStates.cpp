/*
 * Three frame states make up the house-number search: an input page where a number is typed on the
 * on-screen keyboard, a list page that narrows the street's houses with its own keypad, and a
 * not-found page. The input page switches the keyboard to its symbols layout on enter and restores
 * the saved layout on leave. Its search posts the shared on-map event when one house matches, a
 * list event when several match, or the not-found event when none do. Each onMouse treats kind 1
 * as a press that captures input and records the region. Kind 2 is the release, and it acts only
 * when the finger lifts over the region it pressed.
 */
#include "zozodi/search/CHouseNumberStates.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/ButtonPairHitTest.h"
#include "zozodi/framework/CInputEvents.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "zozodi/search/CAddrSrchAddressListStates.h"
#include "zozodi/search/CHierItemList.h"
#include "zozodi/search/CHouseNumberDrawers.h"
#include "zozodi/search/CKeyboardFSM.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/KeyboardSettings.h"
#include "zozodi/search/TapArea.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CHouseInputState, CFrameState, "zozodi.address_search.frame.state.houses.input")
ZOZODI_REGISTER_CLASS(CHouseListState, CFrameState, "zozodi.address_search.frame.state.houses.list")
ZOZODI_REGISTER_CLASS(CHouseNotFoundState, CFrameState, "zozodi.addrsrch_result.houses.notfound")

namespace {

using I = CHouseInputDrawer;
using L = CHouseListDrawer;

// Fills the shared list-event instance with the street and text, then posts it. The input page's
// enter takes both from it, and the list page's enter compares the text to decide whether to
// search again.
void postListEvent(CFrameState& page, navcore::obj_id parent, const CString& text) {
    CRefPtr<CHousesListEvent> list = houses_list_event_instance();
    list->m_Parent = parent;
    list->m_Text = text;
    page.postEvent(CRefPtr<CEvent>(list.get()));
}

void showKeyboard(CFrameState& page, bool show) {
    page.postEvent(CRefPtr<CEvent>(new CShowFrameEvent(&CKeyboardFSM::classInfo(), show, true)));
}

// Whether the keypad has a key for `ch` (the blank key erases).
bool onKeypad(uint32_t ch) {
    // Walks the NUL-terminated key string of the list drawer. The blank key is skipped because it
    // is the erase key, so a typed space never counts as a keypad character.
    for (const char* k = L::kKeys; *k; ++k)
        if (*k != ' ' && uint32_t(*k) == ch) return true;
    return false;
}

}  // namespace

// Only fills the shared event and does not post it. Each caller posts
// houses_on_map_event_instance() right afterwards, so the fields set here travel with that same
// instance.
void fill_houses_on_map(const Hier_search_head& house, navcore::obj_id street) {
    CRefPtr<CHousesOnMapEvent> event = houses_on_map_event_instance();
    fill_houses_on_map_event(*event, house);
    event->m_Street = street;
}

// --- the number typed on the keyboard

CHouseInputState::CHouseInputState() : CHouseInputState(Sources()) {}

// A null member in `sources` falls back to the program's instance at each use, not once here.
CHouseInputState::CHouseInputState(Sources sources) : m_Sources(sources) {}

// Null when the state's drawer is not a house-input drawer, and every caller checks for that.
I* CHouseInputState::drawer() const { return queryAs<I>(getStateDrawer().get()); }

KeyboardLayouts& CHouseInputState::layouts() const {
    return m_Sources.layouts ? *m_Sources.layouts : KeyboardLayouts::instance();
}

KeyboardSettingsList& CHouseInputState::keyboardSettings() const {
    return m_Sources.keyboardSettings ? *m_Sources.keyboardSettings : KeyboardSettingsList::instance();
}

// The drawer becomes the layouts' listener. The current index is saved before the switch so that
// leave can bring it back. The symbols layout is then also made the settings list's active entry
// by name, and the keyboard frame is shown.
void CHouseInputState::useSymbols() {
    KeyboardLayouts& l = layouts();
    if (I* d = drawer()) l.setListener(d);
    m_SavedLayout = l.currentIndex();
    if (const KeyboardLayout* symbols = l.select(l.symbolsLayoutIndex()))
        keyboardSettings().setActiveByName(symbols->name, false);
    l.activeKeyMask(true);
    showKeyboard(*this, true);
}

// Only these two events show the keyboard. Any other entry event leaves the layout, street and
// text as they were.
void CHouseInputState::enter(CRefPtr<CEvent>& event) {
    if (auto* list = queryAs<CHousesListEvent>(event.get())) {
        layouts().clearAllowedChars();
        useSymbols();
        m_Parent = list->m_Parent;
        if (I* d = drawer()) d->setText(list->m_Text);
    } else if (queryAs<CSettingsBackEvent>(event.get())) {
        // Back from the not-found page: the number stays.
        useSymbols();
    }
}

// The drawer is detached only if it is still the listener, so a listener set by another page is
// not removed. A saved index of -1 means nothing was saved and nothing is restored.
void CHouseInputState::leave(CRefPtr<CEvent>&) {
    showKeyboard(*this, false);
    KeyboardLayouts& l = layouts();
    if (I* d = drawer(); d && l.listener() == d) l.setListener(nullptr);
    // The layout of before comes back, and the list says so again.
    if (m_SavedLayout >= 0)
        if (const KeyboardLayout* saved = l.select(m_SavedLayout)) keyboardSettings().setActiveByName(saved->name, false);
    l.activeKeyMask(true);
}

// search() returning true with a non-null item(0) means at least one house matched. A null item(1)
// means exactly one. For example, "12" matching both 12 and 12A has a second item, so the list
// event carries the same text on to the list page.
void CHouseInputState::search() {
    I* d = drawer();
    if (!d) return;
    CHierItemList& houses = m_Sources.houses ? *m_Sources.houses : CHierItemList::instance();
    const CString text = d->text();
    if (houses.search(text, m_Parent) && houses.item(0)) {
        if (!houses.item(1)) {
            fill_houses_on_map(*houses.item(0), m_Parent);
            postEvent(CRefPtr<CEvent>(houses_on_map_event_instance().get()));
        } else {
            postListEvent(*this, m_Parent, text);
        }
        return;
    }
    postEvent(CRefPtr<CEvent>(notfound_event_instance().get()));
}

// On release, the region is taken again at the lift point and compared with the pressed one, so
// sliding off a button cancels it. Highlights are cleared either way.
bool CHouseInputState::onMouse(int32_t kind, CPointF point) {
    I* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t region = d->regionAt(point);
    if (kind == 1) {
        m_PressedRegion = region;
        if (region == I::none) return true;
        frame->captureInput();
        if (region == I::buttonBar) {
            d->itemBar().setPressed(d->itemBar().hitTest(point), false);
        } else {
            d->setPressedRegion(region);
            request_redraw(d->region(region));
        }
        return true;
    }
    // Releases without a capture, which includes presses on no region, go unhandled, as do any
    // other kinds.
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    const int32_t pressed = m_PressedRegion;
    m_PressedRegion = I::none;
    if (region == pressed) {
        if (region == I::buttonBar) {
            switch (d->itemBar().hitTest(point)) {
                case I::cellBack: postEvent(CRefPtr<CEvent>(new CSettingsBackEvent)); break;
                // An empty event unwinds the frame stack to its root, which is the map.
                case I::cellToMap: postUnwindRoot(CRefPtr<CEvent>()); break;
                // Goes to the list page with the typed number; the list keeps its page if its text
                // is the same.
                case I::cellList: postListEvent(*this, m_Parent, d->text()); break;
                default: break;
            }
        } else if (region == I::searchButton) {
            search();
        }
    }
    if (pressed == I::buttonBar) d->itemBar().setPressed(-1, true);
    // Regions other than the bar that were highlighted on press are redrawn unhighlighted here.
    if (pressed >= 0 && pressed != I::buttonBar) request_redraw(d->region(pressed));
    d->setPressedRegion(I::none);
    return true;
}

// --- the list with its keypad

CHouseListState::CHouseListState() : CHouseListState(CHierItemList::instance()) {}

// Holds a reference, so the house store must outlive the state.
CHouseListState::CHouseListState(CHierItemList& houses) : m_Houses(houses) {}

L* CHouseListState::drawer() const { return queryAs<L>(getStateDrawer().get()); }

// The search's result is not checked: the grid shows whatever the store now holds, from the first
// item. The grid is redrawn only once the drawer is laid out.
void CHouseListState::searchAgain() {
    L* d = drawer();
    if (!d) return;
    m_Houses.search(d->text(), m_Parent);
    d->setFirstItem(0);
    if (d->isLaidOut()) request_redraw(d->region(L::grid));
}

void CHouseListState::postOnMap(const Hier_search_head& house) {
    fill_houses_on_map(house, m_Parent);
    postEvent(CRefPtr<CEvent>(houses_on_map_event_instance().get()));
}

// A request event always sets the street and text and searches. A list event from the input page
// sets the street but searches only when the text differs, so coming back from the keyboard with
// "12" unchanged keeps the list scrolled where it was.
void CHouseListState::enter(CRefPtr<CEvent>& event) {
    L* d = drawer();
    if (!d) return;
    if (auto* request = queryAs<CHousesRequestEvent>(event.get())) {
        m_Parent = request->m_Street;
        d->setText(request->m_Text);
        searchAgain();
    } else if (auto* list = queryAs<CHousesListEvent>(event.get())) {
        m_Parent = list->m_Parent;
        // The same text keeps the list and its page.
        if (list->m_Text.view() != d->text().view()) {
            d->setText(list->m_Text);
            searchAgain();
        }
    }
}

// Kind 3 is a move. It is handled only while captured over the keypad, and it returns false even
// then.
bool CHouseListState::onMouse(int32_t kind, CPointF point) {
    L* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t region = d->regionAt(point);
    if (kind == 3) {
        // Sliding over the keypad: the key under the finger is the pressed
        // one; between keys, none.
        if (!frame->isCapturing() || !tap_area_holds(d->region(L::keypad), point)) return false;
        const uint32_t before = m_Key;
        const CRectF beforeRect = m_KeyRect;
        // keyAt overwrites m_Key and m_KeyRect. Between keys m_Key becomes 0, so only the
        // rectangle of a real key gets redrawn.
        d->keyAt(point, m_Key, m_KeyRect);
        d->setPressedKey(m_Key);
        if (before != m_Key) {
            if (before) request_redraw(beforeRect);
            if (m_Key) request_redraw(m_KeyRect);
        }
        return false;
    }
    if (kind == 1) {
        m_PressedRegion = region;
        if (region == L::none) return true;
        frame->captureInput();
        switch (region) {
            case L::scrollUp:
            case L::scrollDown: d->scrollButton(region).setPressed(true, true); break;
            case L::grid: {
                // itemAt gives -1 off any item, and that still clears the selection.
                const int32_t item = d->itemAt(point);
                d->setSelectedItem(item);
                if (item >= 0) request_redraw(d->cellRect(item));
                break;
            }
            case L::keypad:
                if (d->keyAt(point, m_Key, m_KeyRect)) {
                    d->setPressedKey(m_Key);
                    request_redraw(m_KeyRect);
                }
                break;
            case L::buttonBar: d->itemBar().setPressed(d->itemBar().hitTest(point), false); break;
            default: break;
        }
        return true;
    }
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    const int32_t pressed = m_PressedRegion;
    m_PressedRegion = L::none;
    // Scroll buttons are released wherever the finger lifts.
    if (pressed == L::scrollUp || pressed == L::scrollDown) d->scrollButton(pressed).setPressed(false, true);
    if (pressed == L::keypad && d->pressedKey()) {
        d->setPressedKey(0);
        request_redraw(m_KeyRect);
    }
    const int cell = pressed == L::buttonBar ? d->itemBar().hitTest(point) : -1;
    if (pressed == L::buttonBar) d->itemBar().setPressed(-1, true);
    // Lifting over another region cancels the press: any selected cell is unhighlighted and
    // nothing happens.
    if (region != pressed) {
        if (d->selectedItem() >= 0) request_redraw(d->cellRect(d->selectedItem()));
        d->setSelectedItem(-1);
        return true;
    }
    switch (region) {
        case L::scrollUp:
            // Goes back one page but never before item 0; a first item below kItemsPerPage leads
            // back to 0.
            d->setFirstItem(std::max(0, d->firstItem() - L::kItemsPerPage));
            request_redraw(d->region(L::grid));
            break;
        case L::scrollDown:
            d->nextPage();
            request_redraw(d->region(L::grid));
            break;
        case L::grid: {
            // The house is taken at the lift point and posted only if the store has that item.
            const int32_t item = d->itemAt(point);
            if (d->selectedItem() >= 0) request_redraw(d->cellRect(d->selectedItem()));
            d->setSelectedItem(-1);
            if (item >= 0)
                if (const Hier_search_head* house = m_Houses.item(item)) postOnMap(*house);
            break;
        }
        case L::keypad:
            // The key acts only if the finger lifts inside the rectangle of the key last under it.
            // Space erases, and any other key appends. The early return skips redrawing the whole
            // keypad.
            if (m_Key != 0 && tap_area_holds(m_KeyRect, point)) {
                if (m_Key == ' ')
                    d->eraseLast();
                else
                    d->appendChar(m_Key);
                searchAgain();
                m_Key = 0;
                return true;
            }
            break;
        case L::buttonBar:
            switch (cell) {
                case L::cellBack: postEvent(CRefPtr<CEvent>(new CSettingsBackEvent)); break;
                case L::cellToMap: postUnwindRoot(CRefPtr<CEvent>()); break;
                // Opens the input page with the current text; its enter takes this list event.
                case L::cellKeyboard: postListEvent(*this, m_Parent, d->text()); break;
                default: break;
            }
            return true;
        default: break;
    }
    // Redraws the region under the release, for example the scroll button pressed on it.
    if (region >= 0) request_redraw(d->region(region));
    return true;
}

// Kind 1 carries a typed character. Characters the keypad lacks are swallowed unchanged, and a
// device Delete press erases. Both accepted cases search again from the first page.
bool CHouseListState::onKey(int32_t action, int32_t kind, int32_t code) {
    L* d = drawer();
    if (!d) return false;
    if (kind == 1) {
        // Only what the keypad could type: the list's search runs on such
        // texts alone.
        if (!onKeypad(uint32_t(code))) return true;
        d->appendChar(uint32_t(code));
    } else if (kind == CKeyboardEvent::kDeviceKey && action == CKeyboardEvent::kActionPressed &&
               code == CKeyboardEvent::keyDelete) {
        d->eraseLast();
    } else {
        return false;
    }
    searchAgain();
    return true;
}

// --- nothing found

bool CHouseNotFoundState::onMouse(int32_t kind, CPointF point) {
    auto* d = queryAs<CHouseNotFoundDrawer>(getStateDrawer().get());
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    // button_pair_hit_test gives the index of the area holding the point, negative for neither.
    const int32_t region = button_pair_hit_test(d->area(0), d->area(1), point);
    if (kind == 1) {
        m_PressedRegion = region;
        if (region < 0) return false;
        frame->captureInput();
        if (region == CHouseNotFoundDrawer::buttonBar) d->itemBar().setPressed(d->itemBar().hitTest(point), false);
        return true;
    }
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    // Back posts only when both the press and the release fall on the bar's cell 0. Every other
    // cell does nothing.
    if (region == CHouseNotFoundDrawer::buttonBar && m_PressedRegion == CHouseNotFoundDrawer::buttonBar &&
        d->itemBar().hitTest(point) == 0)
        postEvent(CRefPtr<CEvent>(new CSettingsBackEvent));
    d->itemBar().setPressed(-1, true);
    m_PressedRegion = -1;
    return true;
}

}  // namespace zozodi
