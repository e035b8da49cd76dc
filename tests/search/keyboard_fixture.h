#pragma once
// The on-screen keyboard as a typing screen has it, for tests: the layouts
// of a "default.layout" of the test's own, the keyboard settings in a
// settings.db of its own, a keyboard frame with its machine in a root whose
// queue runs on the test's clock, and a listener that writes down what it
// is told.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "framework/settings_fixture.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/search/CKeyboardDrawer.h"
#include "zozodi/search/CKeyboardFSM.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/KeyboardSettings.h"

namespace keyboardtest {

using namespace zozodi;

inline int64_t& now() {
    static int64_t ms = 1000;
    return ms;
}
inline int64_t testClock() { return now(); }

struct TypedLog : IKeyboardListener {
    void onKeyboardChar(uint32_t ch) override { calls.push_back(CString(char32_t(ch)).str()); }
    void onKeyboardDelete(bool final) override { calls.push_back(final ? "delete" : "repeat"); }
    void onKeyboardLayoutChanged(int32_t index) override { layouts.push_back(index); }
    void onKeyboardDeleteEnd() override { calls.push_back("delete end"); }
    std::vector<std::string> calls;
    std::vector<int32_t> layouts;
};

struct RepaintLog : CRedrawSink {
    std::vector<CRectF> rects;
    void setNeedsDisplay(const CRectF& rect) override { rects.push_back(rect); }
    void setNeedsDisplay() override {}
    RepaintLog() { set_redraw_sink(this); }
    ~RepaintLog() override { set_redraw_sink(nullptr); }
};

// Writes `rows` ({code, name, alphabet}) as the program folder's
// "default.layout".
inline void writeLayouts(const std::string& path, const std::vector<std::tuple<int, std::string, std::string>>& rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE Layouts (code NUMERIC NOT NULL, name TEXT(32) UNIQUE NOT NULL, alphabet TEXT(64) NOT "
                 "NULL, icon_id NUMERIC NOT NULL, full_name TEXT(64) NOT NULL)",
                 nullptr, nullptr, nullptr);
    for (const auto& [code, name, alphabet] : rows) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Layouts VALUES(?, ?, ?, 1, ?)", -1, &s, nullptr);
        sqlite3_bind_int(s, 1, code);
        sqlite3_bind_text(s, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, alphabet.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, ("Full " + name).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
}

class KeyboardTest : public settingstest::SettingsTest {
public:
    // The keyboard below a 20 mm strip of a 100 x 80 mm screen.
    const CRectF kKeyboard{0, 20, 100, 60};

    void SetUp() override {
        SettingsTest::SetUp();
        now() = 1000;
        profile = std::make_unique<CProfile>();
        profile->Init("settings.db");
    }
    // Builds the keyboard over the layouts in the folder (the defaults when
    // there is no file), "En" current unless said otherwise.
    void build(const char* current = "En") {
        ASSERT_TRUE(layouts.load(CString("default.layout"), 1));
        settings = std::make_unique<KeyboardSettingsList>(*profile, layouts);
        settings->promoteLayout(CString(current));
        layouts.selectByName(CString(current));
        layouts.setListener(&typed);
        drawer = CRefPtr<CKeyboardDrawer>(new CKeyboardDrawer(layouts, settings.get()));
        machine = CRefPtr<CKeyboardFSM>(new CKeyboardFSM(drawer));
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        root->setRect({0, 0, 100, 80});
        frame = createKeyboardFrame(kKeyboard, machine);
        root->addChild(frame);
        frame->setVisible(true, false);
        paint();
    }
    void TearDown() override {
        layouts.setListener(nullptr);
        if (root) root->removeChild(frame);
        frame.reset();
        machine.reset();
        root.reset();
        drawer.reset();
        settings.reset();
        profile.reset();
    }
    void paint() {
        gc.calls.clear();
        drawer->draw(kKeyboard, gc);
    }
    // Runs the root's queue for `ms`, ten milliseconds at a time.
    void advance(int64_t ms) {
        for (int64_t t = 0; t < ms; t += 10) {
            now() += 10;
            root->queue().dispatch();
        }
    }
    void press(CPointF p) { root->dispatchMouse(1, p); }
    void move(CPointF p) { root->dispatchMouse(3, p); }
    void release(CPointF p) { root->dispatchMouse(2, p); }
    void tap(CPointF p) {
        press(p);
        release(p);
    }
    CPointF keyCentre(int32_t key) { return drawer->keyRect(key).center(); }
    CPointF areaCentre(int32_t area) { return drawer->area(area).center(); }

    std::unique_ptr<CProfile> profile;
    KeyboardLayouts layouts;
    std::unique_ptr<KeyboardSettingsList> settings;
    TypedLog typed;
    frametest::RecordingGraphContext gc;
    CRefPtr<CKeyboardDrawer> drawer;
    CRefPtr<CKeyboardFSM> machine;
    CRefPtr<CRootFrame> root;
    CRefPtr<CFrame> frame;
};

}  // namespace keyboardtest
