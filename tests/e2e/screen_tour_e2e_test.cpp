// A tour of the screens in the program's window at the three screen sizes a
// driver meets (800x480, 480x800 and 1280x720): the map, the main menu, the
// settings' main page, the route page, the list of further settings, the
// GPS replay page, the trip computer and the address search with its
// keyboard, reached by taps as a driver reaches them. Every stop is judged
// on the window's pixels:
// the map fills its area, every page stands over the map under the haze,
// no icon covers its label, the texts follow the screen's size and a
// switched-off bar item leaves its cell empty.
//
// The stops are one table, the sizes another: a check of a page is one more
// entry in its stop's list of checks (a function of the picture and of the
// pages' layouts), a page one more stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/demo_folder.h"
#include "e2e/window_run.h"
#include "framework/recording_graph_context.h"
#include "support/wait_for.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/framework/CSettingsSubmenuEvent.h"
#include "zozodi/framework/MainMenuItems.h"
#include "zozodi/locationscreens/CNMEAInfoDrawer.h"
#include "zozodi/search/CAddrSrchInputDrawer.h"
#include "zozodi/search/CAddrSrchKeywordListDrawer.h"
#include "zozodi/search/CKeyboardDrawer.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/settings/CListDrawer.h"
#include "zozodi/settings/CSettingsListDrawer.h"
#include "zozodi/settings/CSettingsMainPage.h"

// Its own namespace: the tests of this folder are compiled in batches, and
// the helpers' short names would meet those of other files.
namespace demotest::screentour {
namespace {

using zozodi::CRectF;

// A picture of the window with the scale of the screen it shows.
struct Shot {
    Picture picture;
    float W = 0, H = 0;      // the screen in millimetres
    float pxX = 0, pxY = 0;  // pixels a millimetre

    int x(float mm) const { return std::clamp(int(std::floor(mm * pxX)), 0, picture.width); }
    int y(float mm) const { return std::clamp(int(std::floor(mm * pxY)), 0, picture.height); }
    float shorterSide() const { return std::min(W, H); }
    // Calls `f` (x, y, 0x00RRGGBB) for every pixel of the rectangle.
    template <class F>
    void each(const CRectF& r, F&& f) const {
        for (int py = y(r.y); py < y(r.y + r.height); ++py)
            for (int px = x(r.x); px < x(r.x + r.width); ++px) f(px, py, picture.at(px, py));
    }
};

int red(uint32_t c) { return int(c >> 16) & 0xFF; }
int green(uint32_t c) { return int(c >> 8) & 0xFF; }
int blue(uint32_t c) { return int(c) & 0xFF; }
int darkest(uint32_t c) { return std::min({red(c), green(c), blue(c)}); }
int brightest(uint32_t c) { return std::max({red(c), green(c), blue(c)}); }
// Text and outlines: every channel low.
bool ink(uint32_t c) { return brightest(c) < 100; }
// The colours of an icon: far from grey.
bool saturated(uint32_t c) { return brightest(c) - darkest(c) > 80; }

std::string text(const CRectF& r) {
    return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + "}";
}

// Where the pages put their parts, from the same layouts the program uses.
struct Pages {
    explicit Pages(float W, float H)
        : screen{0, 0, W, H},
          layout(W, H),
          gps(zozodi::CNMEAInfoDrawer::computeLayout({0, 0.09f * H, W, 0.79f * H})) {
        frametest::RecordingGraphContext gc;
        settings->layout(screen, gc);
        list->draw(screen, gc);
        search->layout(screen);
        keywords->layout(screen);
    }
    CRectF screen;
    zozodi::AppLayout layout;
    // The GPS page in the band between the GPS screen's title and bar.
    zozodi::CNMEAInfoDrawer::Layout gps;
    // The route page's strategy row: the right 0.45 of the width, 0.15 of
    // the height high, below the title strip and a gap.
    CRectF strategyRow() const {
        const float W = screen.width, H = screen.height;
        return {W - 0.45f * W, 0.09f * H + 0.03f * H, 0.45f * W, 0.15f * H};
    }
    zozodi::CRefPtr<zozodi::CSettingsMainDrawer> settings{new zozodi::CSettingsMainDrawer};
    zozodi::CRefPtr<zozodi::CSettingsListDrawer> list{new zozodi::CSettingsListDrawer};
    zozodi::KeyboardLayouts layouts;
    zozodi::CRefPtr<zozodi::CAddrSrchInputDrawer> search{new zozodi::CAddrSrchInputDrawer(layouts)};
    zozodi::CRefPtr<zozodi::CAddrSrchKeywordListDrawer> keywords{new zozodi::CAddrSrchKeywordListDrawer};

    // The key of `ch` on the keyboard's layout named `name`.
    CRectF keyOf(const char* name, uint32_t ch) const {
        zozodi::KeyboardLayouts chosen;
        chosen.load(zozodi::CString("/nonexistent-folder/default.layout"), 1);  // the built-in layouts
        chosen.selectByName(zozodi::CString(name));
        zozodi::CRefPtr<zozodi::CKeyboardDrawer> keyboard(new zozodi::CKeyboardDrawer(chosen, nullptr));
        frametest::RecordingGraphContext gc;
        keyboard->draw(layout.keyboard(), gc);
        int32_t key = 0;
        for (const zozodi::CString& row : chosen.current()->rows)
            for (size_t i = 0; i < row.length(); ++i, ++key)
                if (row.charAt(i) == ch) return keyboard->keyRect(key);
        ADD_FAILURE() << "no key " << ch << " on " << name;
        return {};
    }

    // The main menu's button of `textId` on the page it opens with (the
    // range its head row's submenu event names).
    CRectF menuButton(const char* textId) const {
        const std::vector<zozodi::CMainMenuItem>& table = zozodi::s_MainMenuItems();
        auto* head = zozodi::queryAs<zozodi::CSettingsSubmenuEvent>(table.at(0).event.get());
        if (!head) {
            ADD_FAILURE() << "the main menu's head row opens no submenu";
            return {};
        }
        zozodi::CRefPtr<zozodi::CListDrawer> menu(new zozodi::CListDrawer);
        menu->setRange(head->m_First, head->m_Second);
        frametest::RecordingGraphContext gc;
        menu->draw(screen, gc);
        for (size_t i = 0; i < menu->buttons().size(); ++i)
            if (table.at(menu->first() + i).textId.str() == textId) return menu->buttons()[i].getRect();
        ADD_FAILURE() << "no " << textId << " on the main menu";
        return {};
    }
    // The main menu's margin left of its buttons: the grid is inset by four
    // gaps of 0.02 of the height from the screen's sides.
    CRectF menuMargin() const {
        const float H = screen.height, s = 0.02f * H, top = 0.09f * H + s;
        return {0.3f, top, 4 * s - 0.6f, 0.88f * H - s - top};
    }
};

// A check of a stop: empty when the picture shows what it must, else why not.
using Check = std::function<std::string(const Shot&, const Pages&)>;
// Where a check looks, from the layouts.
using Area = std::function<CRectF(const Pages&)>;

// The map under a page is seen through the haze, white at half strength:
// in `area`, where the page itself draws nothing, no pixel is darker than
// half of white (the map's dark names and lines included). Without the haze
// the map's names and roads show there at full contrast.
Check hazeIn(Area area) {
    return [area](const Shot& s, const Pages& pages) -> std::string {
        const CRectF r = area(pages);
        int darkestSeen = 255, count = 0;
        s.each(r, [&](int, int, uint32_t c) {
            darkestSeen = std::min(darkestSeen, darkest(c));
            ++count;
        });
        if (count == 0) return "no pixels in " + text(r);
        // Half of white, less the 16-bit surface's rounding.
        if (darkestSeen < 0x70)
            return "a pixel of level " + std::to_string(darkestSeen) + " under the page in " + text(r) +
                   ": the map is not hazed";
        return {};
    };
}

// A switched-off item of a page's bottom bar leaves its cell empty: the
// middle of the cell is the bar's plain fill, with no label and no frame.
// A label drawn there (a live-looking button that does nothing) varies.
Check emptyBarCell(int cell) {
    return [cell](const Shot& s, const Pages&) -> std::string {
        const CRectF c = barCell(s.W, s.H, cell);
        const CRectF middle{c.x + 0.15f * c.width, c.y + 0.2f * c.height, 0.7f * c.width, 0.6f * c.height};
        bool first = true;
        uint32_t plain = 0;
        int differing = 0;
        s.each(middle, [&](int, int, uint32_t px) {
            if (first) plain = px, first = false;
            differing += channel_diff(px, plain) > 8 ? 1 : 0;
        });
        if (first) return "no pixels in " + text(middle);
        if (differing > 0)
            return std::to_string(differing) + " pixels drawn in the switched-off cell " + std::to_string(cell) +
                   " " + text(middle);
        return {};
    };
}

// The map fills its screen: a part of it left undrawn shows black (a render
// target that was never drawn into) down the right of the map, where the
// controls are see-through.
std::string mapFillsItsArea(const Shot& s, const Pages& pages) {
    const zozodi::AppLayout& layout = pages.layout;
    // The right column from below the clock to the bottom row, and a band
    // of the map left of it.
    for (const CRectF& r : {CRectF{s.W - layout.wC, layout.hC, layout.wC, layout.yB - layout.hC},
                            CRectF{s.W - layout.wC - 0.1f * s.W, layout.hC, 0.1f * s.W, layout.yB - layout.hC}}) {
        size_t black = 0, all = 0;
        s.each(r, [&](int, int, uint32_t c) {
            black += brightest(c) < 24 ? 1 : 0;
            ++all;
        });
        if (all == 0 || black * 4 > all)
            return std::to_string(black) + " of " + std::to_string(all) + " pixels black in " + text(r) +
                   ": the map leaves that part of its area undrawn";
    }
    return {};
}

// In a button with an icon at its left, the label stands beside the icon:
// in the band of the label's letters, the icon's ink (from its coloured
// pixels on) is followed by at least a millimetre of nothing before the
// label's.
Check labelBesideIcon(const char* name, Area button) {
    return [name, button](const Shot& s, const Pages& pages) -> std::string {
        const CRectF b = button(pages);
        const CRectF band{b.x + 0.6f, b.y + 0.3f * b.height, b.width - 1.2f, 0.5f * b.height};
        const int x0 = s.x(band.x), x1 = s.x(band.x + band.width);
        std::vector<int> inked(size_t(std::max(0, x1 - x0)), 0), coloured(inked.size(), 0);
        s.each(band, [&](int px, int, uint32_t c) {
            if (ink(c) || saturated(c)) inked[size_t(px - x0)] = 1;
            if (saturated(c)) coloured[size_t(px - x0)] = 1;
        });
        const auto first = std::find(coloured.begin(), coloured.end(), 1);
        if (first == coloured.end()) return std::string(name) + ": no icon in " + text(b);
        // The icon's ink runs on from its first coloured column.
        size_t at = size_t(first - coloured.begin());
        while (at < inked.size() && inked[at]) ++at;
        size_t gap = 0;
        while (at < inked.size() && !inked[at]) ++at, ++gap;
        if (at == inked.size()) return std::string(name) + ": no label beside the icon in " + text(b);
        if (float(gap) / s.pxX < 1.0f)
            return std::string(name) + ": the label touches or covers the icon (" + std::to_string(gap) +
                   " pixels between them) in " + text(b);
        return {};
    };
}

// A selector's label is readable: its letters in the middle of the row,
// clear of the arrows, are at least a tenth of the row's height tall.
Check selectorLabelReadable(const char* name, Area row) {
    return [name, row](const Shot& s, const Pages& pages) -> std::string {
        const CRectF r = row(pages);
        const CRectF middle{r.x + 0.45f * r.width, r.y + 0.1f * r.height, 0.1f * r.width, 0.8f * r.height};
        int top = s.picture.height, bottom = -1;
        s.each(middle, [&](int, int py, uint32_t c) {
            if (ink(c)) top = std::min(top, py), bottom = std::max(bottom, py);
        });
        if (bottom < 0) return std::string(name) + ": no label in " + text(r);
        const float tall = float(bottom - top + 1) / s.pxY;
        if (tall < 0.1f * r.height)
            return std::string(name) + ": its letters are " + std::to_string(tall) + " mm tall in a row of " +
                   std::to_string(r.height) + " mm";
        return {};
    };
}

// A row's label ends before the row's selector: the strip just left of the
// selector, down to its left edge, holds none of the label's ink.
Check labelBeforeSelector(const char* name, Area row) {
    return [name, row](const Shot& s, const Pages& pages) -> std::string {
        const CRectF r = row(pages);
        const CRectF strip{r.x - 1.5f, r.y + 0.2f * r.height, 1.8f, 0.6f * r.height};
        size_t inked = 0;
        s.each(strip, [&](int, int, uint32_t c) { inked += ink(c) ? 1 : 0; });
        if (inked > 0)
            return std::string(name) + ": its label runs into its selector (" + std::to_string(inked) +
                   " pixels of ink in " + text(strip) + ")";
        return {};
    };
}

// The labels of the GPS page's boxes are sized by the screen, not by the
// boxes alone: their letters are at most 0.075 of the screen's shorter side
// tall (the page's largest text is 0.0625 of it; the letters of a label,
// descenders included, stay below 1.2 of that). A portrait screen's tall
// boxes would give them nearly twice that.
std::string gpsLabelsFollowTheScreen(const Shot& s, const Pages& pages) {
        const zozodi::CNMEAInfoDrawer::Layout& page = pages.gps;
        for (const CRectF& box : {page.elevation, page.speed, page.course}) {
            // The label's half of the box, clear of its frame's rounded corners.
            const CRectF upper{box.x + 0.15f * box.width, box.y + 0.05f * box.height, 0.7f * box.width,
                               0.45f * box.height};
            int top = s.picture.height, bottom = -1;
            s.each(upper, [&](int, int py, uint32_t c) {
                if (ink(c)) top = std::min(top, py), bottom = std::max(bottom, py);
            });
            if (bottom < 0) return "no label in the box " + text(box);
            const float tall = float(bottom - top + 1) / s.pxY;
            if (tall > 0.075f * s.shorterSide())
                return "a label " + std::to_string(tall) + " mm tall in the box " + text(box) + " of a screen " +
                       std::to_string(s.W) + " x " + std::to_string(s.H) + " mm";
        }
        return {};
}

// A text sized by the screen is as tall on a portrait screen as on the
// landscape screen of the same size: the letters in `area` are at most
// `size` of the screen's shorter side tall (the Parts' text sizes are
// fractions of a landscape screen's height), times `descenders` for a text
// whose letters reach below the baseline. Sized by a portrait screen's
// height, they would come out nearly twice as tall as the texts that have
// to fit a width.
Check lettersFollowTheScreen(const char* name, Area area, std::function<float(const Pages&)> size,
                             float descenders = 1.0f) {
    return [=](const Shot& s, const Pages& pages) -> std::string {
        const CRectF r = area(pages);
        const float limit = descenders * size(pages) * s.shorterSide();
        int top = s.picture.height, bottom = -1;
        s.each(r, [&](int, int py, uint32_t c) {
            if (ink(c)) top = std::min(top, py), bottom = std::max(bottom, py);
        });
        if (bottom < 0) return std::string(name) + ": no text in " + text(r);
        const float tall = float(bottom - top + 1) / s.pxY;
        if (tall > limit)
            return std::string(name) + ": letters " + std::to_string(tall) + " mm tall in " + text(r) +
                   " on a screen " + std::to_string(s.W) + " x " + std::to_string(s.H) + " mm";
        return {};
    };
}

// One stop of the tour: the tap that leads there from the stop before (none
// for the first), the log line that says it is shown, and the checks of its
// picture.
struct Stop {
    const char* name;
    std::function<CRectF(const Pages&)> tap;
    std::string shown;
    std::vector<Check> checks;
};

std::vector<Stop> tourStops() {
    using Main = zozodi::CSettingsMainDrawer;
    auto bar = [](int cell) {
        return [cell](const Pages& p) { return barCell(p.screen.width, p.screen.height, cell); };
    };
    const std::string settingsMain = "try enter zozodi.frame.state.settings.main";
    return {
        {"the map", nullptr, mapRootLine, {mapFillsItsArea}},
        {"the main menu",
         [](const Pages& p) { return p.layout.menuButton(); },
         "activate(zozodi.root.mainmenu",
         {hazeIn([](const Pages& p) { return p.menuMargin(); }),
          // The label's size: 0.39 of a button a fifth of the landscape
          // screen's height tall.
          lettersFollowTheScreen("GPS",
                                 [](const Pages& p) {
                                     const CRectF b = p.menuButton("T_ID_GPS");
                                     return CRectF{b.x + 0.1f * b.width, b.y + 0.1f * b.height, 0.8f * b.width,
                                                   0.8f * b.height};
                                 },
                                 [](const Pages&) { return 0.078f; })}},
        {"the settings' main page",
         [](const Pages& p) { return p.menuButton("T_ID_SETTINGS"); },
         "activate(zozodi.root.settings.main",
         {hazeIn([](const Pages& p) {
              // The gap between the volume's and the perspective's levels.
              const CRectF v = p.settings->area(Main::volumeArea);
              const float gap = p.settings->area(Main::perspectiveArea).x - (v.x + v.width);
              return CRectF{v.x + v.width + 0.2f * gap, v.y + 0.1f * v.height, 0.6f * gap, 0.8f * v.height};
          }),
          labelBesideIcon("Traffic", [](const Pages& p) { return p.settings->area(Main::jamsArea); }),
          labelBesideIcon("Day/night", [](const Pages& p) { return p.settings->area(Main::dayNightArea); }),
          emptyBarCell(Main::barHelp)}},
        {"the route page",
         [](const Pages& p) { return p.settings->area(Main::routeArea); },
         "try enter zozodi.state.settings.route",
         {hazeIn([](const Pages& p) {
              // Between the title strip and the strategy row.
              const float top = 0.09f * p.screen.height;
              return CRectF{0.1f * p.screen.width, top + 0.3f, 0.8f * p.screen.width, p.strategyRow().y - top - 0.6f};
          }),
          selectorLabelReadable("Strategy", [](const Pages& p) { return p.strategyRow(); }),
          lettersFollowTheScreen("Strategy's label",
                                 [](const Pages& p) {
                                     const CRectF row = p.strategyRow();
                                     return CRectF{0.3f, row.y, row.x - 0.6f, row.height};
                                 },
                                 [](const Pages&) { return 0.06f; }, 1.2f),
          labelBeforeSelector("Strategy", [](const Pages& p) { return p.strategyRow(); })}},
        {"the settings' main page again", bar(0), settingsMain, {}},
        {"the list of further settings",
         bar(3),
         "try enter zozodi.frame.state.settings.list",
         {hazeIn([](const Pages& p) {
             // The top left corner of the first cell, clear of its centred label.
             const CRectF c = p.list->cellRect(0);
             return CRectF{c.x + 0.5f, c.y + 0.5f, 0.15f * c.width, 0.2f * c.height};
         })}},
        {"the settings' main page once more", bar(0), settingsMain, {}},
        {"the map again", bar(1), "CBaseApp::unwindRoot(null) end", {}},
        {"the main menu again", [](const Pages& p) { return p.layout.menuButton(); }, "activate(zozodi.root.mainmenu",
         {}},
        {"the GPS replay page",
         [](const Pages& p) { return p.menuButton("T_ID_GPS"); },
         "try enter zozodi.state.frame.LocationProviderInfo",
         {hazeIn([](const Pages& p) {
              // The top left corner of the compass rose's area, beside its circle.
              const CRectF& r = p.gps.rose;
              return CRectF{r.x, r.y, 0.08f * r.width, 0.08f * r.height};
          }),
          gpsLabelsFollowTheScreen, emptyBarCell(2)}},
        {"the main menu from the GPS page", bar(0), "CBaseApp::leaveRoot(null) end", {}},
        {"the trip computer",
         [](const Pages& p) { return p.menuButton("T_ID_TRIP_COMPUTER"); },
         "CRouteInfoState: shown, route mode ",
         {hazeIn([](const Pages& p) {
             // The margin left of the panels, below the title strip.
             const float H = p.screen.height, m = 0.02f * H;
             return CRectF{0.3f, 0.09f * H + 0.3f, m - 0.6f, 0.79f * H - 0.6f};
         })}},
        {"the main menu from the trip computer", bar(0), "CBaseApp::leaveRoot(null) end", {}},
        {"the address search with its keyboard",
         [](const Pages& p) { return p.menuButton("T_ID_SEARCH"); },
         "activate(zozodi.root.address_search",
         {hazeIn([](const Pages& p) {
             // Between the input line and the Search button.
             const CRectF line = p.search->part(zozodi::CAddrSrchInputDrawer::inputBox);
             const CRectF button = p.search->part(zozodi::CAddrSrchInputDrawer::searchButton);
             const float left = line.x + line.width;
             return CRectF{left + 0.5f, line.y + 0.1f * line.height, button.x - left - 1.0f, 0.8f * line.height};
         })}},
        {"a letter typed", [](const Pages& p) { return p.keyOf("Ru", U'П'); },
         "CAddressSearchInputState::updateKeyboard(П)", {}},
        {"the names found",
         [](const Pages& p) { return p.search->part(zozodi::CAddrSrchInputDrawer::searchButton); },
         "try enter zozodi.frame.state.addrsrch.result.found",
         // The first name, in the row's part above its line of types and
         // left of the scroll button, at 0.4 of the row's height: one line at
         // the size of the landscape screen, not wrapped at the size of a
         // portrait screen's tall rows.
         {lettersFollowTheScreen("the first name",
                                 [](const Pages& p) {
                                     const CRectF row = p.keywords->resultList().pageRowRect(0);
                                     return CRectF{row.x, row.y, 0.6f * row.width, 2.0f / 3 * row.height};
                                 },
                                 [](const Pages& p) {
                                     return 0.4f * p.keywords->resultList().pageRowRect(0).height / p.screen.height;
                                 },
                                 1.2f)}},
    };
}

// The `count`th line holding `line`, then a paint after it.
bool shownAfter(const fs::path& log, const std::string& line, size_t count) {
    return navtest::wait_for(
        [&] {
            const std::string all = navtest::read_text(log);
            size_t at = std::string::npos, n = 0;
            for (size_t p = all.find(line); p != std::string::npos; p = all.find(line, p + line.size())) {
                at = p;
                ++n;
            }
            return n >= count && all.find("CBaseApp::draw()", at) != std::string::npos;
        },
        90s);
}

// The failures of a stop's checks on the window as it is shown. A picture
// is taken when a paint has been presented, which may still be the one
// before the page's: the checks are made again on later pictures until they
// hold, for a while, and the last picture's failures are kept.
std::vector<std::string> failuresAt(const WindowRun& run, const Pages& pages, const Stop& stop) {
    std::vector<std::string> failures{"no picture of the window"};
    navtest::wait_for(
        [&] {
            const std::optional<Picture> p = windowPicture(run.folder);
            if (!p) return false;
            const Shot shot{*p, run.W, run.H, float(p->width) / run.W, float(p->height) / run.H};
            failures.clear();
            for (const Check& check : stop.checks)
                if (std::string why = check(shot, pages); !why.empty()) failures.push_back(why);
            return failures.empty();
        },
        10s);
    return failures;
}

class ScreenTourUnderXvfb : public testing::TestWithParam<const char*> {};

TEST_P(ScreenTourUnderXvfb, EveryPageWholeAndReadable) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R ScreenTour)";
    WindowRun run;
    run.screen = GetParam();
    ASSERT_NO_FATAL_FAILURE(run.start());
    const Pages pages(run.W, run.H);
    for (const Stop& stop : tourStops()) {
        SCOPED_TRACE(std::string(stop.name) + " at " + run.screen);
        if (stop.tap) {
            const size_t before = logCount(run.log, stop.shown);
            ASSERT_TRUE(run.pointer->tapCentre(stop.tap(pages)));
            ASSERT_TRUE(shownAfter(run.log, stop.shown, before + 1)) << navtest::read_text(run.log);
        } else {
            ASSERT_TRUE(shownAfter(run.log, stop.shown, 1)) << navtest::read_text(run.log);
        }
        for (const std::string& failure : failuresAt(run, pages, stop)) ADD_FAILURE() << failure;
    }
    run.program->signal(SIGTERM);
    EXPECT_EQ(run.program->wait(60s), 0) << run.output();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenTourUnderXvfb, testing::Values("800x480", "480x800", "1280x720"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace demotest::screentour
