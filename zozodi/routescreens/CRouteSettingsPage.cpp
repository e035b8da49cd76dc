/*
 * Lays out and paints the route settings page and turns its taps into stored routing choices. The
 * drawer splits the frame rectangle into four areas. It rebuilds the strategy selector, and one
 * selector per option group, from route_settings_page_rows(), and answers hit tests. The state
 * counts each selector release as a pending change and posts the shared update event with a
 * strategy or option flag set. It applies the flagged changes when the count returns to zero or
 * when the page is left. The drawer keeps the option row released last for applyChanges to read.
 */
#include "zozodi/routescreens/CRouteSettingsPage.h"

#include <cmath>

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/routescreens/RouteSettingsEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteSettingsDrawer, CDrawer, "zozodi.drawer.settings.route")
ZOZODI_REGISTER_CLASS(CRouteSettingsState, CFrameState, "zozodi.state.settings.route")

namespace {

// Null means RouteSettingsList::instance() is used.
RouteSettingsList* s_rows = nullptr;

// A rectangle holds a point on its left edge but not on its top, right or
// bottom edge, as on the other settings pages.
bool holds(const CRectF& r, CPointF p) { return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height; }

void showText(CGraphContext& gc, const CString& text, float x, float y) {
    gc.setTextPosition(x, y);
    gc.showText(text.c_str(), text.byteSize() - 1);
}

// A row's label at the page's text size, made smaller only when it would
// run into the row's selector (a tall narrow screen leaves it little room).
void showRowLabel(CGraphContext& gc, const CString& text, float size, float x, float y, float room) {
    gc.setFontSize(kThemeFont, size);
    // With no positive room, fitting is skipped and the label keeps the full size.
    if (room > 0) fit_font_size_to_width(gc, text, size, room, 1.0f);
    const ColorF c = theme_text_color(false);
    gc.setFillColor(c.r, c.g, c.b, c.a);
    showText(gc, text, x, y);
}

CString titleText(const CString& key) {
    // Resolves a resource key to its text through a handle that is made and released on every
    // call.
    TextId handle = nullptr;
    make_text_id(handle, key.c_str());
    CString text = text_id_string(handle);
    release_text_id(handle);
    return text;
}

}  // namespace

RouteSettingsList& route_settings_page_rows() { return s_rows ? *s_rows : RouteSettingsList::instance(); }

void set_route_settings_page_rows(RouteSettingsList* rows) { s_rows = rows; }

// ---------------------------------------------------------------- drawer

CRouteSettingsDrawer::CRouteSettingsDrawer() { make_text_id(m_StrategyText, "T_ID_STRATEGY"); }

CRouteSettingsDrawer::~CRouteSettingsDrawer() { release_text_id(m_StrategyText); }

void CRouteSettingsDrawer::layout(const CRectF& r) {
    CRectF& title = m_Areas[titleArea];
    CRectF& bar = m_Areas[barArea];
    CRectF& strategy = m_Areas[strategyArea];
    CRectF& options = m_Areas[optionsArea];
    // For a 100 x 200 rect at the origin: the title is 100 x 18, and the bar starts at y 176 with
    // a height of 24. The strategy row is at x 55, y 24, size 45 x 30. The options run from y 54
    // to 176, giving floor(122 / 30) = 4 visible rows.
    title = {r.x, r.y, r.width, 0.09f * r.height};
    m_TitlePanel.setRect(title);
    bar = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    // The bar is rebuilt from scratch, so a second layout does not append Back and To map again.
    m_ItemBar = CItemList();
    m_ItemBar.setRect(bar);
    m_ItemBar.addItem(CString("T_ID_BACK"));
    m_ItemBar.addItem(CString("T_ID_TO_MAP"));
    strategy = {r.x + r.width - 0.45f * r.width, title.y + title.height + 0.03f * r.height, 0.45f * r.width,
                0.15f * r.height};
    const float optionsTop = strategy.y + strategy.height;
    options = {strategy.x, optionsTop, strategy.width, bar.y - optionsTop};
    m_RowWidth = strategy.width;
    m_RowHeight = strategy.height;
    // Zero rows when the rectangle leaves no room. Option groups beyond m_VisibleRows still get
    // selectors but are neither drawn nor hit.
    m_VisibleRows = m_RowHeight > 0 && options.height > 0 ? int32_t(std::floor(options.height / m_RowHeight)) : 0;
    m_Strategy.setRect(strategy);
    // Read after the areas and row height are set, because readLists places each option selector
    // with optionRowRect.
    readLists();
    m_bLaidOut = true;
}

void CRouteSettingsDrawer::readLists() {
    RouteSettingsList& rows = route_settings_page_rows();
    rows.loadStrategies(m_Strategies);
    // Cleared first, so a second read does not double the strategy list.
    m_Strategy.clearItems();
    for (const RouteStrategyEntry& entry : m_Strategies.entries) m_Strategy.addItem(titleText(entry.titleId), entry.name);
    // The stored strategy's name becomes the selection.
    m_Strategy.selectValue(RouteSettings::getStrategyName(m_Strategies));

    rows.loadOptions(m_Options);
    // assign replaces every option selector, dropping any selection made since the last read.
    m_OptionRows.assign(m_Options.size(), CStringSelector());
    for (size_t i = 0; i < m_Options.size(); ++i) {
        const RouteOptionGroup& group = m_Options[i];
        CStringSelector& row = m_OptionRows[i];
        row.setRect(optionRowRect(int32_t(i)));
        for (const RouteOptionValue& value : group.values) row.addItem(value.title, value.id);
        // -1 (the stored value is no longer offered) selects the last value.
        row.setSelection(group.selected);
    }
    // A fresh read leaves no option row waiting to be applied.
    m_PendingOptionRow = -1;
}

CRectF CRouteSettingsDrawer::optionRowRect(int32_t row) const {
    const CRectF& options = m_Areas[optionsArea];
    // Rows stack down from the top of the options area: with options.y 54 and rows 30 high, row 2
    // starts at y 114.
    return {options.x, options.y + float(row) * m_RowHeight, options.width, m_RowHeight};
}

int32_t CRouteSettingsDrawer::areaAt(CPointF point) const {
    // Areas are tried in this order and the first that holds the point wins.
    for (int32_t area : {strategyArea, optionsArea, titleArea, barArea})
        if (holds(m_Areas[size_t(area)], point)) return area;
    return noArea;
}

int32_t CRouteSettingsDrawer::optionRowAt(CPointF point) const {
    if (m_RowHeight <= 0) return -1;
    // With options.y 54 and rows 30 high, y 100 gives an offset of 1.53, which is row 1.
    const float offset = (point.y - m_Areas[optionsArea].y) / m_RowHeight;
    // The cast below truncates toward zero, so without this check an offset of -0.5 would become
    // row 0.
    if (offset < 0) return -1;
    const int32_t row = int32_t(offset);
    // Rows past the visible count or past the selectors that exist give -1.
    if (row >= m_VisibleRows || size_t(row) >= m_OptionRows.size()) return -1;
    return row;
}

void CRouteSettingsDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    // Lays out on the first paint and after invalidateLayout; otherwise the layout is kept even if
    // rect changes.
    if (!m_bLaidOut) layout(rect);
    if (CRectF::intersects(clip, m_Areas[titleArea])) m_TitlePanel.draw(gc);
    if (CRectF::intersects(clip, m_Areas[barArea])) m_ItemBar.draw(gc);
    // The margin and label size scale with the page height, and the label size also with
    // screen_text_scale().
    const float labelX = rect.x + 0.03f * rect.height;
    const float labelSize = 0.06f * rect.height * screen_text_scale();
    const CRectF& strategy = m_Areas[strategyArea];
    // The labels end where the selectors begin, less the labels' own margin.
    const float labelRoom = strategy.x - labelX - 0.03f * rect.height;
    if (CRectF::intersects(clip, strategy)) {
        showRowLabel(gc, text_id_string(m_StrategyText), labelSize, labelX, strategy.y + 0.66f * strategy.height,
                     labelRoom);
        m_Strategy.draw(strategy, gc, false);
    }
    if (CRectF::intersects(clip, m_Areas[optionsArea])) {
        // Only rows that are both visible and have a selector are drawn.
        for (int32_t row = 0; row < m_VisibleRows && size_t(row) < m_OptionRows.size(); ++row) {
            const CRectF at = optionRowRect(row);
            // The selector paints with its own font and colours.
            showRowLabel(gc, m_Options[size_t(row)].title, labelSize, labelX, at.y + 0.66f * m_RowHeight, labelRoom);
            m_OptionRows[size_t(row)].draw(at, gc, false);
        }
    }
}

// ---------------------------------------------------------------- state

CRouteSettingsDrawer* CRouteSettingsState::settingsDrawer() const {
    CRefPtr<CDrawer> own = getStateDrawer();
    // Null when the state's drawer is not a CRouteSettingsDrawer.
    return queryAs<CRouteSettingsDrawer>(own.get());
}

void CRouteSettingsState::enter(CRefPtr<CEvent>& event) {
    // Only the page's own entry event pushes the title and forces a fresh layout, so the lists are
    // read from storage again on each entry.
    if (!event || !queryAs<CRouteSettingsEvent>(event.get())) return;
    push_screen_title(CString("T_ID_ROUTE"));
    if (CRouteSettingsDrawer* d = settingsDrawer()) d->invalidateLayout();
}

void CRouteSettingsState::onReenter(CRefPtr<CEvent>& event) {
    // Each returning update takes one from the count, and the changes are written when it reaches
    // zero. Updates arriving at zero are ignored.
    if (!event || !queryAs<CRouteSettingsUpdateEvent>(event.get()) || m_PendingChanges <= 0) return;
    if (--m_PendingChanges == 0) applyChanges();
}

void CRouteSettingsState::leave(CRefPtr<CEvent>& event) {
    // Other leave events neither pop the title nor apply anything.
    if (!event || !(queryAs<CSettingsBackEvent>(event.get()) || queryAs<CDeactivateRootEvent>(event.get()))) return;
    pop_screen_title();
    // Leaving writes what is outstanding and zeroes the count, so updates that return afterwards
    // find zero and do nothing.
    if (m_PendingChanges > 0) {
        applyChanges();
        m_PendingChanges = 0;
    }
}

void CRouteSettingsState::recordChange(bool strategy) {
    ++m_PendingChanges;
    // One shared event serves every change. Its flags build up until applyChanges clears them, so
    // several taps post the same object.
    const CRefPtr<CEvent>& update = route_settings_update_event();
    auto* bytes = static_cast<CRouteSettingsUpdateEvent*>(update.get());
    if (strategy)
        bytes->m_StrategyChanged = 1;
    else
        bytes->m_OptionChanged = 1;
    postEvent(update);
}

void CRouteSettingsState::applyChanges() {
    auto* update = static_cast<CRouteSettingsUpdateEvent*>(route_settings_update_event().get());
    CRouteSettingsDrawer* d = settingsDrawer();
    // The strategy is stored only when the selected name differs from the stored one, but a
    // recalculation is requested whenever the strategy flag is set.
    if (d && update->m_StrategyChanged) {
        if (const auto* item = d->strategySelector().selectedItem();
            item && item->value != RouteSettings::getStrategyName(d->strategies()))
            route_settings_page_rows().setStrategy(d->strategies(), item->value);
        routeController().requestRecalc();
    }
    if (d && update->m_OptionChanged) {
        const int32_t row = d->pendingOptionRow();
        auto& selectors = d->optionSelectors();
        RouteOptionGroups& groups = d->options();
        // A pending row of -1, or a row past either list, writes no option.
        if (row >= 0 && size_t(row) < selectors.size() && size_t(row) < groups.size()) {
            const CStringSelector& selector = selectors[size_t(row)];
            const RouteOptionGroup& group = groups[size_t(row)];
            // current is the stored value's id, or empty when the stored index is out of range. In
            // that case any non-empty selected value counts as a change.
            const CString current = group.selected >= 0 && size_t(group.selected) < group.values.size()
                                        ? group.values[size_t(group.selected)].id
                                        : CString();
            if (selector.selectedItem() && selector.selectedValue() != current)
                route_settings_page_rows().selectOption(groups, row, selector.selection());
        }
    }
    // The flags are cleared even when no drawer was found, which drops those changes.
    update->m_StrategyChanged = 0;
    update->m_OptionChanged = 0;
}

bool CRouteSettingsState::onMouse(int32_t kind, CPointF point) {
    CRouteSettingsDrawer* d = settingsDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t area = d->areaAt(point);
    if (kind == 1) {
        // Every press captures input, wherever it lands, so the matching release reaches the code
        // below.
        frame->captureInput();
        switch (area) {
            case CRouteSettingsDrawer::barArea: d->itemBar().setPressed(d->itemBar().hitTest(point), true); break;
            case CRouteSettingsDrawer::strategyArea: d->strategySelector().onMouse(1, point); break;
            case CRouteSettingsDrawer::optionsArea:
                if (const int32_t row = d->optionRowAt(point); row >= 0) d->optionSelectors()[size_t(row)].onMouse(1, point);
                // A press in the options area forgets the row released before. An update still
                // outstanding from that row then writes no option unless this press's release sets
                // a row again.
                d->setPendingOptionRow(-1);
                break;
            default: break;
        }
        return true;
    }
    // Other kinds, and a release with no captured press, are not taken.
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    // An arrow pressed and released elsewhere steps nothing and shows
    // pressed no longer.
    const int32_t rowUnder = area == CRouteSettingsDrawer::optionsArea ? d->optionRowAt(point) : -1;
    if (area != CRouteSettingsDrawer::strategyArea && d->strategySelector().pressedArrow() != CStringSelector::noArrow)
        d->strategySelector().onMouse(2, point);
    for (size_t i = 0; i < d->optionSelectors().size(); ++i)
        if (int32_t(i) != rowUnder && d->optionSelectors()[i].pressedArrow() != CStringSelector::noArrow)
            d->optionSelectors()[i].onMouse(2, point);
    switch (area) {
        case CRouteSettingsDrawer::barArea: {
            const int32_t cell = d->itemBar().hitTest(point);
            // A highlight left behind by a release off its cell is cleared too.
            d->itemBar().setPressed(-1, true);
            // Back posts a new back event; To map unwinds to the root with no event.
            if (cell == CRouteSettingsDrawer::barBack)
                postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
            else if (cell == CRouteSettingsDrawer::barToMap)
                postUnwindRoot(CRefPtr<CEvent>());
            break;
        }
        case CRouteSettingsDrawer::strategyArea:
            d->strategySelector().onMouse(2, point);
            // Every release in the strategy area counts a change, even one that steps nothing.
            // applyChanges then skips storing an unchanged strategy but still requests a
            // recalculation.
            recordChange(true);
            break;
        case CRouteSettingsDrawer::optionsArea:
            // An option release counts a change only when that row's selector returns true from
            // onMouse.
            if (rowUnder >= 0 && d->optionSelectors()[size_t(rowUnder)].onMouse(2, point)) {
                d->setPendingOptionRow(rowUnder);
                recordChange(false);
            }
            break;
        // A release outside every area still clears the bar's pressed cell.
        default: d->itemBar().setPressed(-1, true); break;
    }
    return true;
}

}  // namespace zozodi
