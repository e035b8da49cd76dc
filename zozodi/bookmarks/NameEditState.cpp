/*
 * Runs the rename page's life cycle. enter loads the item's name into the drawer through the
 * subclass's takeItem, then listen attaches the page to the keyboard layouts, shows the keyboard
 * and pushes the caption. leave undoes each of these and hands the drawer's text to storeName.
 * Keyboard callbacks and touches edit the drawer and repaint only the area they changed.
 * m_bTitlePushed keeps the caption push and pop paired, and m_Pressed ties the end of a touch to
 * the area where it began.
 */
#include "zozodi/bookmarks/NameEditState.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/search/CKeyboardFSM.h"
#include "zozodi/search/KeyboardEvents.h"
#include "zozodi/search/KeyboardSettings.h"

namespace zozodi {

void NameEditState::showKeyboard(bool show) {
    // Posts rather than calls, so the keyboard frame shows or hides when the event queue reaches
    // the event.
    postEvent(CRefPtr<CEvent>(new CShowFrameEvent(&CKeyboardFSM::classInfo(), show, true)));
}

void NameEditState::listen() {
    NameEditDrawer* d = editDrawer();
    if (d) d->layouts().setListener(this);
    showKeyboard(true);
    // The flag makes the push happen once however often listen runs, so leave pops exactly one
    // caption.
    if (!m_bTitlePushed) {
        push_screen_title(CString("T_ID_CHANGE"));
        m_bTitlePushed = true;
    }
}

void NameEditState::enter(CRefPtr<CEvent>& event) {
    NameEditDrawer* d = editDrawer();
    // Without a drawer there is nothing to fill, so the page stays detached from the keyboard.
    if (!d) return;
    CString name;
    // Only the family's edit event brings a new item, and its name replaces the drawer's text.
    if (takeItem(event.get(), name)) {
        d->setText(name);
        listen();
        // The keyboard is shown before the page is painted.
        if (CRefPtr<CFrame> frame = getFrame())
            if (CRefPtr<CRootFrame> root = frame->getRoot()) root->queue().dispatch();
    } else if (queryAs<CSettingsBackEvent>(event.get())) {
        // Coming back with the back event keeps the text already in the drawer and only reattaches
        // the listener, keyboard and caption.
        listen();
    }
}

void NameEditState::leave(CRefPtr<CEvent>&) {
    NameEditDrawer* d = editDrawer();
    if (!d) return;
    showKeyboard(false);
    // The name is stored on every exit with a drawer, including the move to the languages page.
    storeName(d->text());
    if (m_bTitlePushed) {
        pop_screen_title();
        m_bTitlePushed = false;
    }
    // Clears the listener only while it is still this page, so a listener set by another page is
    // left alone.
    if (d->layouts().listener() == this) d->layouts().setListener(nullptr);
    // An order the driver changed on the languages page is stored.
    (m_pSettings ? *m_pSettings : KeyboardSettingsList::instance()).renumber();
    // Resets so that a touch begun before leaving cannot complete after coming back.
    m_Pressed = NameEditDrawer::none;
}

void NameEditState::onKeyboardChar(uint32_t ch) {
    NameEditDrawer* d = editDrawer();
    // Repaints only when insert reports that it changed the text.
    if (d && d->insert(ch)) d->repaintArea(NameEditDrawer::textBox);
}

void NameEditState::onKeyboardDelete(bool) {
    NameEditDrawer* d = editDrawer();
    // The flag is not used; each call erases through the drawer and repaints only on a change.
    if (d && d->erase()) d->repaintArea(NameEditDrawer::textBox);
}

void NameEditState::onKeyboardLayoutChanged(int32_t) {
    // Whether the next page of keys is offered depends on the layout.
    if (NameEditDrawer* d = editDrawer()) d->repaintArea(NameEditDrawer::buttonBar);
}

bool NameEditState::onMouse(int32_t kind, CPointF point) {
    NameEditDrawer* d = editDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t area = d->areaAt(point);
    // Kind 1 records the area under the point and, unless it is none, captures input and shows the
    // press: the hit bar item is marked pressed, and any other area is repainted.
    if (kind == 1) {
        m_Pressed = area;
        if (area == NameEditDrawer::none) return false;
        frame->captureInput();
        if (area == NameEditDrawer::buttonBar) {
            d->bar().setPressed(d->bar().hitTest(point), false);
        } else {
            d->repaintArea(area);
        }
        return true;
    }
    // Any other kind, or kind 2 without a capture, is left unhandled.
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    // The pressed mark is cleared whatever the touch ends on.
    d->bar().setPressed(-1, true);
    // A bar item acts only when the touch both began and ended on the bar. For example, pressing
    // on the text box and lifting on Back does nothing.
    if (area == NameEditDrawer::buttonBar && area == m_Pressed) {
        const int item = d->bar().hitTest(point);
        // A disabled item consumes the touch without acting; -1 (no item) falls through to the
        // default case.
        if (item >= 0 && !d->bar().isItemEnabled(item)) return true;
        switch (item) {
            case NameEditDrawer::back: postEvent(CRefPtr<CEvent>(new CSettingsBackEvent)); break;
            case NameEditDrawer::toMap: postUnwindRoot(CRefPtr<CEvent>()); break;
            case NameEditDrawer::languages:
                postEvent(CRefPtr<CEvent>(keyboard_language_select_event_instance().get()));
                break;
            case NameEditDrawer::moreSymbols:
                // nextPage changes the keys shown, so the keyboard area is repainted.
                d->layouts().nextPage();
                d->repaintArea(NameEditDrawer::keyboardArea);
                break;
            default: break;
        }
    } else if (area == NameEditDrawer::textBox) {
        // Ending a touch on the text box moves the cursor there, wherever the touch began.
        d->placeCursorAt(point);
        d->repaintArea(NameEditDrawer::textBox);
    }
    m_Pressed = NameEditDrawer::none;
    return true;
}

}  // namespace zozodi
