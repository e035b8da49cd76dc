// The address search's keyboard in the program's window at 800x480,
// 480x800 and 1280x720: every layout the program comes with is chosen on
// the languages page, page by page, and every key, language button, the
// space and the delete key are seen whole on the screen with their labels
// clear of their frames; a typed name stays inside the input box at about
// the keys' size. The keys' places come from the program's own layout of
// the keyboard; what is checked is what the X server shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unordered_map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo_folder.h"
#include "framework/recording_graph_context.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/wait_for.h"
#include "support/x_pointer.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/search/CAddrSrchInputDrawer.h"
#include "zozodi/search/CKeyboardDrawer.h"
#include "zozodi/search/CKeyboardLanguagesScreen.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace keyboardwindow {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using zozodi::CPointF;
using zozodi::CRectF;
using zozodi::CString;

constexpr const char* kWindowTitle = "WAYFINDORIX 5";
// The keys' frames are drawn 0.15 mm wide inside their rectangles.
constexpr float kFrameMm = 0.15f;
// A pixel is ink (label, frame) when a channel differs this much from the
// key's fill.
constexpr int kInk = 96;

// The window as the X server shows it, once two dumps in a row agree but
// for a few pixels (the clock, a widget of the map's that repaints).
std::optional<demotest::Picture> settledWindowDump(const fs::path& file) {
    const std::string command =
        std::string(std::getenv("NAV_XWD")) + " -silent -name '" + kWindowTitle + "' -out '" + file.string() + "'";
    std::optional<demotest::Picture> previous;
    const auto until = std::chrono::steady_clock::now() + navtest::patient(20s);
    while (std::chrono::steady_clock::now() < until) {
        if (std::system(command.c_str()) != 0) continue;
        std::optional<demotest::Picture> shown = navtest::read_xwd(file.string());
        if (shown && previous && shown->rgb.size() == previous->rgb.size()) {
            const size_t allowed = shown->rgb.size() / 200;
            size_t differ = 0;
            for (size_t i = 0; i < shown->rgb.size() && differ <= allowed; ++i)
                differ += shown->rgb[i] != previous->rgb[i];
            if (differ <= allowed) return shown;
        }
        previous = shown;
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

// The pixels of a rectangle of the picture: what is ink in it.
struct Ink {
    int count = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // its bounds, inclusive
};

class KeyboardWindow {
public:
    explicit KeyboardWindow(const std::string& size) : m_Size(size) {}

    // Starts the program on a copy of the demo folder; call through
    // ASSERT_NO_FATAL_FAILURE.
    void start() {
        folder = demotest::copyDemoFolder(dir);
        log = folder / "zozodi.log";
        const fs::path portFile = dir.path() / "port";
        program = std::make_unique<navtest::ProgramProcess>(
            NAV_PROGRAM,
            std::vector<std::string>{"--appdir", folder.string(), "--screen", m_Size, "--port-file", portFile.string(),
                                     R"({"server": "127.0.0.1:0"})"},
            dir.path() / "out.txt");
        port = navtest::waitForPortFile(*program, portFile, 60s);
        ASSERT_GT(port, 0) << output();
        ASSERT_TRUE(demotest::waitForLog(log, demotest::mapRootLine, 120s)) << navtest::read_text(log);
        // The screen is known once the main thread has made the window, which
        // on a loaded machine can come after the map's first log lines.
        Json::Value dims;
        for (const auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(200ms)) {
            dims = navtest::callCommand(port, "zozodi.api.app.getScreenDimensions", "{}")["result"];
            if (dims["pixelWidth"].asInt() > 0) break;
        }
        W = dims["width"].asFloat();
        H = dims["height"].asFloat();
        pixelWidth = dims["pixelWidth"].asInt();
        pixelHeight = dims["pixelHeight"].asInt();
        ASSERT_EQ(std::to_string(pixelWidth) + "x" + std::to_string(pixelHeight), m_Size);
        pointer = std::make_unique<navtest::XPointer>(kWindowTitle);
        pointer->setScale(W, H, pixelWidth, pixelHeight);
        // The keys where the program lays them out, over the layouts of its
        // folder.
        ASSERT_TRUE(layouts.load(CString((folder / "default.layout").c_str()), 1));
        const zozodi::AppLayout app(W, H);
        keyboardRect = app.keyboard();
        keys = zozodi::CRefPtr<zozodi::CKeyboardDrawer>(new zozodi::CKeyboardDrawer(layouts, nullptr));
        page = zozodi::CRefPtr<zozodi::CAddrSrchInputDrawer>(new zozodi::CAddrSrchInputDrawer(layouts));
        page->layout({0, 0, W, H});
        languages = zozodi::CRefPtr<zozodi::CKeyboardLanguagesDrawer>(new zozodi::CKeyboardLanguagesDrawer(layouts));
        languages->layout({0, 0, W, H});
        entries = {"123", "Ru", "En"};  // the keyboard settings of a new settings.db
    }
    void stop() {
        if (!program) return;
        program->signal(SIGTERM);
        EXPECT_EQ(program->wait(60s), 0) << output();
    }
    std::string output() const { return navtest::read_text(dir.path() / "out.txt"); }
    // The log as read so far: the program only appends to it, so each look
    // reads what came since the last one.
    const std::string& logText() {
        std::ifstream in(log, std::ios::binary | std::ios::ate);
        const std::streamoff end = in ? std::streamoff(in.tellg()) : 0;
        if (end > std::streamoff(m_Log.size())) {
            std::string more(size_t(end) - m_Log.size(), '\0');
            in.seekg(std::streamoff(m_Log.size()));
            if (in.read(more.data(), std::streamsize(more.size()))) m_Log += more;
        }
        return m_Log;
    }
    // Where the log ends now: the lines an action brings come after it.
    size_t mark() { return logText().size(); }

    void tap(CPointF at) { ASSERT_TRUE(pointer->tapMm(at.x, at.y)) << pointer->lastOutput(); }
    // Whether a line holding `what` came after `from` and the window was
    // painted after it; with `area`, painted after a repaint of that area
    // was asked for (the keyboard frame is shown and hidden by an event of
    // its own, after the page's line).
    bool painted(size_t from, const std::string& what, std::optional<CRectF> area = std::nullopt) {
        std::string asked;
        if (area) {
            char text[160];
            std::snprintf(text, sizeof text, "SetNeedsDisplay(%f,%f,%f,%f) end", double(area->x), double(area->y),
                          double(area->width), double(area->height));
            asked = text;
        }
        return navtest::wait_for(
            [&] {
                const std::string& text = logText();
                size_t at = text.find(what, from);
                if (at == std::string::npos) return false;
                if (!asked.empty() && (at = text.find(asked, at)) == std::string::npos) return false;
                return text.find("CBaseApp::draw()", at) != std::string::npos;
            },
            30s);
    }

    void openSearch() {
        const size_t from = mark();
        const Json::Value reply =
            navtest::callCommand(port, "zozodi.api.app.showAppScreen", R"({"screenId": "search.input"})");
        ASSERT_EQ(reply["status"].asString(), "success") << reply;
        // The page shows the keyboard before it is first painted.
        ASSERT_TRUE(painted(from, "CBaseApp::activate(zozodi.root.address_search")) << logText();
        layouts.selectByName(CString("Ru"));
    }
    // The layout `index` chosen on the languages page, paging to its button.
    void choose(int32_t index) {
        const std::string name = layouts.layout(index)->name.str();
        size_t from = mark();
        tap(page->itemBar().cellRect(zozodi::CAddrSrchInputDrawer::itemLanguages).center());
        // Painted once the keyboard is gone: a tap before would press a key.
        ASSERT_TRUE(painted(from, "try enter zozodi.frame.state.keyboard.languages", keyboardRect)) << logText();
        const int32_t perPage = languages->rows() * languages->columns();
        while (index < languages->firstButton() || index >= languages->firstButton() + perPage) {
            const bool down = index >= languages->firstButton();
            from = mark();
            tap(languages->area(down ? zozodi::CKeyboardLanguagesDrawer::pageDown
                                     : zozodi::CKeyboardLanguagesDrawer::pageUp)
                    .center());
            ASSERT_TRUE(down ? languages->nextPage() : languages->previousPage());
            ASSERT_TRUE(painted(from, "buttons from " + std::to_string(languages->firstButton()))) << logText();
        }
        from = mark();
        tap(languages->buttonRect(index).center());
        ASSERT_TRUE(painted(from, "KeyboardLayouts::select(" + std::to_string(index) + "): " + name));
        ASSERT_TRUE(painted(from, "try enter zozodi.frame.state.addrsrch.input", keyboardRect)) << logText();
        layouts.select(index);
        // The chosen layout's button is second on the keyboard.
        const auto at = std::find(entries.begin(), entries.end(), name);
        if (at == entries.end()) {
            entries.insert(entries.begin() + 1, name);
        } else if (at != entries.begin()) {
            entries.erase(at);
            entries.insert(entries.begin() + 1, name);
        }
    }
    // The next page of the current layout, by the bar's More symbols.
    void nextPage() {
        const size_t from = mark();
        tap(page->itemBar().cellRect(zozodi::CAddrSrchInputDrawer::itemMoreSymbols).center());
        ASSERT_TRUE(painted(from, "KeyboardLayouts::nextPage(): page ",
                            page->part(zozodi::CAddrSrchInputDrawer::keyboardArea)))
            << logText();
        layouts.nextPage();
    }

    // In pixels, the rectangle of millimetres `r`, shrunk by `by` pixels.
    struct Box {
        int x0, y0, x1, y1;  // x1, y1 past the end
    };
    Box pixels(const CRectF& r, int by = 0) const {
        const float sx = float(pixelWidth) / W, sy = float(pixelHeight) / H;
        return {int(std::ceil(r.x * sx)) + by, int(std::ceil(r.y * sy)) + by,
                int(std::floor((r.x + r.width) * sx)) - by, int(std::floor((r.y + r.height) * sy)) - by};
    }
    // Pixels between a key's edge and the inside of its frame.
    int frameBand() const { return int(std::ceil(1.5f * kFrameMm * float(pixelWidth) / W)) + 1; }

    static uint32_t commonColour(const demotest::Picture& p, const Box& b) {
        std::unordered_map<uint32_t, int> counts;
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x) ++counts[p.at(x, y)];
        uint32_t best = 0;
        int most = 0;
        for (auto [colour, n] : counts)
            if (n > most) best = colour, most = n;
        return best;
    }
    // `corner`: pixels left out at each corner of the box, where a key's
    // rounded frame comes inside it.
    static Ink inkOf(const demotest::Picture& p, const Box& b, uint32_t fill, int corner = 0) {
        Ink ink;
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x)
                if ((x < b.x0 + corner || x >= b.x1 - corner) && (y < b.y0 + corner || y >= b.y1 - corner)) {
                    continue;
                } else if (navtest::channel_diff(p.at(x, y), fill) > kInk) {
                    ++ink.count;
                    ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
                    ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
                }
        return ink;
    }

    // A key-like rectangle `r` (millimetres) as the window shows it: inside
    // the window, its frame seen at its left and right sides, and its label
    // (when it has one) inside the frame with a clear column and row of its
    // fill on every side. Empty when it is so; else what is wrong.
    std::string checkKey(const demotest::Picture& p, const CRectF& r, bool labelled) const {
        const Box all = pixels(r);
        if (r.x < -0.01f || r.y < -0.01f || r.x + r.width > W + 0.01f || r.y + r.height > H + 0.01f ||
            all.x1 - all.x0 < 4 || all.y1 - all.y0 < 4)
            return "not inside the window";
        const int band = frameBand();
        const Box inside = pixels(r, band);
        const uint32_t fill = commonColour(p, inside);
        const int mid = (all.y0 + all.y1) / 2;
        const Box left{std::max(all.x0 - 1, 0), mid, std::min(all.x0 + band, pixelWidth), mid + 1};
        const Box right{std::max(all.x1 - band, 0), mid, std::min(all.x1 + 1, pixelWidth), mid + 1};
        if (inkOf(p, left, fill).count == 0) return "no frame at its left side";
        if (inkOf(p, right, fill).count == 0) return "no frame at its right side";
        if (!labelled) return {};
        // The frame's corners are rounded by 0.1 of the key's shorter side.
        const int corner = int(std::ceil(0.1f * float(std::min(all.x1 - all.x0, all.y1 - all.y0))));
        const Ink ink = inkOf(p, inside, fill, corner);
        if (ink.count == 0) return "no label";
        if (ink.x0 <= inside.x0 || ink.x1 >= inside.x1 - 1 || ink.y0 <= inside.y0 || ink.y1 >= inside.y1 - 1)
            return "the label reaches the frame (ink " + std::to_string(ink.x0) + ".." + std::to_string(ink.x1) +
                   " x " + std::to_string(ink.y0) + ".." + std::to_string(ink.y1) + " in " + std::to_string(inside.x0) +
                   ".." + std::to_string(inside.x1 - 1) + " x " + std::to_string(inside.y0) + ".." +
                   std::to_string(inside.y1 - 1) + ")";
        return {};
    }

    // What is wrong with every key of the shown page of the current layout,
    // the language buttons, the space and the delete key; empty when
    // nothing is.
    std::vector<std::string> keyboardFaults(const demotest::Picture& p) {
        std::vector<std::string> faults;
        auto note = [&](const std::string& what, const std::string& why) {
            if (!why.empty()) faults.push_back(what + ": " + why);
        };
        frametest::RecordingGraphContext gc;
        keys->draw(keyboardRect, gc);
        const zozodi::KeyboardLayout& l = *layouts.current();
        const int32_t first = layouts.currentPage() * zozodi::KeyboardLayouts::kRowsPerPage;
        int32_t key = 0;
        for (int32_t r = 0; r < int32_t(l.rows.size()); ++r)
            for (size_t k = 0; k < l.rows[size_t(r)].length(); ++k, ++key) {
                if (r < first || r >= first + zozodi::KeyboardLayouts::kRowsPerPage) continue;
                const uint32_t ch = l.rows[size_t(r)].charAt(k);
                note("the key \"" + CString(char32_t(ch)).str() + "\" (" + std::to_string(key) + ")",
                     checkKey(p, keys->keyRect(key), ch != ' '));
            }
        const CRectF buttons = keys->area(zozodi::CKeyboardDrawer::languageButtons);
        const size_t shown = std::min<size_t>({7, entries.size(), size_t(layouts.count())});
        for (size_t i = 0; i < shown; ++i) {
            const CRectF button{buttons.x + float(i) * keys->keyWidth(), buttons.y, keys->keyWidth(),
                                keys->keyHeight()};
            note("the language button \"" + entries[i] + "\"", checkKey(p, button, true));
        }
        note("the space key", checkKey(p, keys->area(zozodi::CKeyboardDrawer::spaceKey), true));
        note("the delete key", checkKey(p, keys->area(zozodi::CKeyboardDrawer::deleteKey), true));
        return faults;
    }
    // The shown page of the current layout checked on the window's pixels.
    // A page still being painted is looked at again; a fault that stays is
    // reported.
    void checkKeyboard(const fs::path& dump) {
        std::vector<std::string> faults;
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::optional<demotest::Picture> shown = settledWindowDump(dump);
            ASSERT_TRUE(shown) << "the window never stood still";
            faults = keyboardFaults(*shown);
            if (faults.empty()) return;
        }
        for (const std::string& fault : faults) ADD_FAILURE() << layouts.current()->name.str() << ": " << fault;
    }

    // The height of the ink of the key of `ch` on the shown page.
    int labelHeight(const demotest::Picture& p, uint32_t ch) {
        int32_t key = 0;
        for (const CString& row : layouts.current()->rows)
            for (size_t k = 0; k < row.length(); ++k, ++key)
                if (row.charAt(k) == ch) {
                    const Box inside = pixels(keys->keyRect(key), frameBand());
                    const Ink ink = inkOf(p, inside, commonColour(p, inside));
                    return ink.count ? ink.y1 - ink.y0 + 1 : 0;
                }
        return 0;
    }

    // Types `text` on the keys of the current layout, each key once the page
    // has taken the one before.
    void type(const std::string& text) {
        frametest::RecordingGraphContext gc;
        keys->draw(keyboardRect, gc);
        const CString all(text.c_str());
        for (size_t i = 0; i < all.length(); ++i) {
            const std::string typed = all.substr(0, i + 1).str();
            const std::string line = "CAddressSearchInputState::updateKeyboard(" + typed + ")";
            int32_t key = 0, found = -1;
            for (const CString& row : layouts.current()->rows)
                for (size_t k = 0; k < row.length(); ++k, ++key)
                    if (row.charAt(k) == all.charAt(i) && found < 0) found = key;
            ASSERT_GE(found, 0) << typed;
            bool taken = false;
            for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
                const size_t from = mark();
                tap(keys->keyRect(found).center());
                taken = navtest::wait_for(
                    [&] {
                        const std::string& text = logText();
                        const size_t at = text.find(line, from);
                        return at != std::string::npos &&
                               text.find("CFSM::handle(zozodi.keyboard.active_buttons.event) end", at) !=
                                   std::string::npos;
                    },
                    10s);
            }
            ASSERT_TRUE(taken) << typed << "\n" << logText();
        }
    }

    std::string m_Size;
    navtest::TempDir dir;
    fs::path folder, log;
    std::unique_ptr<navtest::ProgramProcess> program;
    int port = 0;
    float W = 0, H = 0;
    int pixelWidth = 0, pixelHeight = 0;
    std::unique_ptr<navtest::XPointer> pointer;
    zozodi::KeyboardLayouts layouts;
    CRectF keyboardRect;
    zozodi::CRefPtr<zozodi::CKeyboardDrawer> keys;
    zozodi::CRefPtr<zozodi::CAddrSrchInputDrawer> page;
    zozodi::CRefPtr<zozodi::CKeyboardLanguagesDrawer> languages;
    std::vector<std::string> entries;
    std::string m_Log;
};

void everyLayoutWhole(const std::string& size) {
    if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R KeyboardScreens)";
    if (const std::string missing = navtest::XPointer::missing(); !missing.empty()) GTEST_SKIP() << missing;
    KeyboardWindow window(size);
    ASSERT_NO_FATAL_FAILURE(window.start());
    ASSERT_NO_FATAL_FAILURE(window.openSearch());
    const fs::path dump = window.dir.path() / "window.xwd";

    // The Russian layout, current at the start.
    ASSERT_NO_FATAL_FAILURE(window.checkKeyboard(dump));

    // Every other layout, from the languages page, every page of it.
    int32_t russian = -1;
    for (int32_t i = 0; i < window.layouts.count(); ++i) {
        if (window.layouts.layout(i)->name == "Ru") {
            russian = i;
            continue;
        }
        SCOPED_TRACE(window.layouts.layout(i)->name.str());
        ASSERT_NO_FATAL_FAILURE(window.choose(i));
        for (int32_t p = 0; p < window.layouts.pageCount(); ++p) {
            if (p > 0) ASSERT_NO_FATAL_FAILURE(window.nextPage());
            ASSERT_NO_FATAL_FAILURE(window.checkKeyboard(dump));
        }
    }

    // Back on the Russian keys, a name of the demo town typed on them.
    ASSERT_GE(russian, 0);
    ASSERT_NO_FATAL_FAILURE(window.choose(russian));
    ASSERT_NO_FATAL_FAILURE(window.checkKeyboard(dump));
    std::optional<demotest::Picture> shown = settledWindowDump(dump);
    ASSERT_TRUE(shown);
    const int keyLetters = window.labelHeight(*shown, 0x0411);  // Б
    ASSERT_GT(keyLetters, 0);
    const KeyboardWindow::Box box =
        window.pixels(window.page->part(zozodi::CAddrSrchInputDrawer::inputBox), window.frameBand());
    const demotest::Picture empty = *shown;
    ASSERT_NO_FATAL_FAILURE(window.type("БИБЛИОТЕКА"));
    // The text's ink: what the typing changed in the box (the map under it
    // stands still while the search is shown).
    auto textFaults = [&](const demotest::Picture& typed) {
        std::vector<std::string> faults;
        Ink ink;
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x)
                if (navtest::channel_diff(typed.at(x, y), empty.at(x, y)) > kInk) {
                    ++ink.count;
                    ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
                    ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
                }
        if (ink.count == 0) return std::vector<std::string>{"no typed text in the box"};
        if (ink.x0 <= box.x0) faults.push_back("the typed text reaches the box's left side");
        if (ink.x1 >= box.x1 - 1) faults.push_back("the typed text runs out of the box");
        if (ink.y0 <= box.y0 || ink.y1 >= box.y1 - 1)
            faults.push_back("the typed text reaches the box's top or bottom");
        // Capitals without descenders: the text's height against the keys',
        // over the first half of the text (the cursor stands at its end).
        int top = box.y1, bottom = -1;
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = ink.x0; x <= (ink.x0 + ink.x1) / 2; ++x)
                if (navtest::channel_diff(typed.at(x, y), empty.at(x, y)) > kInk) top = std::min(top, y), bottom = y;
        if (bottom - top + 1 > keyLetters * 3 / 2)
            faults.push_back("the typed text is " + std::to_string(bottom - top + 1) +
                             " pixels high beside the keys' letters of " + std::to_string(keyLetters));
        return faults;
    };
    std::vector<std::string> faults;
    for (int attempt = 0; attempt < 10; ++attempt) {
        shown = settledWindowDump(dump);
        ASSERT_TRUE(shown) << "the window never stood still";
        faults = textFaults(*shown);
        if (faults.empty()) break;
    }
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    window.stop();
}

TEST(KeyboardScreensUnderXvfb, EveryLayoutWholeAt800x480) { everyLayoutWhole("800x480"); }
TEST(KeyboardScreensUnderXvfb, EveryLayoutWholeAt480x800) { everyLayoutWhole("480x800"); }
TEST(KeyboardScreensUnderXvfb, EveryLayoutWholeAt1280x720) { everyLayoutWhole("1280x720"); }

}  // namespace keyboardwindow
