// The on-screen keyboard and the query's input box on screens of every
// shape the program takes: every layout it comes with, page by page, keeps
// each key on the screen with its label inside the key's frame, a key hit
// where it is drawn; the typed text stays inside its box and near the
// keys' size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "framework/settings_fixture.h"
#include "support/screen_shapes.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/search/CAddrSrchInputDrawer.h"
#include "zozodi/search/CKeyboardDrawer.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/KeyboardSettings.h"

namespace {

using namespace zozodi;
namespace fs = std::filesystem;

// Where each label went: its frame (the rounded rectangle drawn before it),
// where it starts, its width and size.
struct Label {
    std::string text;
    CRectF frame;
    float x, baseline, width, size;
};

class LabelContext : public frametest::RecordingGraphContext {
public:
    void addRoundedRect(const CRectF& r, float rf, float cf) override {
        RecordingGraphContext::addRoundedRect(r, rf, cf);
        frames.push_back(r);
    }
    void setTextPosition(float x, float y) override {
        RecordingGraphContext::setTextPosition(x, y);
        at = {x, y};
    }
    CPointF showText(const char* text, size_t length) override {
        RecordingGraphContext::showText(text, length);
        length = strnlen(text, length);  // the length may count the text's NUL
        labels.push_back({std::string(text, length), frames.empty() ? CRectF{0, 0, 0, 0} : frames.back(), at.x, at.y,
                          getTextWidth(text, length), fontSize});
        return {0, 0};
    }
    std::vector<CRectF> frames;
    std::vector<Label> labels;
    CPointF at{0, 0};
};

bool inside(const CRectF& inner, const CRectF& outer) {
    const float e = 1e-3f;
    return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
           inner.y + inner.height <= outer.y + outer.height + e;
}

std::string text(const CRectF& r) {
    return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + "}";
}

// The driver's sizes and the extremes the program accepts.
std::vector<navtest::ScreenShape> shapes() {
    std::vector<navtest::ScreenShape> out = navtest::accepted_screen_shapes();
    const double mmPerPixel = 4.3 * 25.4 / std::hypot(1280.0, 720.0);
    out.push_back({1280, 720, float(1280 * mmPerPixel), float(720 * mmPerPixel), "1280x720"});
    return out;
}

class KeyboardFit : public settingstest::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        fs::copy_file(fs::path(NAV_BINARY_DIR) / "apps" / "default.layout", tmp.path() / "default.layout");
        ASSERT_TRUE(layouts.load(CString("default.layout"), 1));
        profile = std::make_unique<CProfile>();
        profile->Init("settings.db");
        settings = std::make_unique<KeyboardSettingsList>(*profile, layouts);
        // Seven language buttons, the most the keyboard shows.
        for (const char* name : {"De", "Fr", "Pl", "El", "Uk"}) settings->promoteLayout(CString(name));
    }
    void TearDown() override {
        settings.reset();
        profile.reset();
    }

    KeyboardLayouts layouts;
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<KeyboardSettingsList> settings;
};

TEST_F(KeyboardFit, EveryKeyAndLabelOfEveryLayoutIsOnTheScreenAtEverySize) {
    for (const navtest::ScreenShape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        const CRectF keyboard = AppLayout(shape.width, shape.height).keyboard();
        CRefPtr<CKeyboardDrawer> drawer(new CKeyboardDrawer(layouts, settings.get()));
        for (int32_t i = 0; i < layouts.count(); ++i) {
            const KeyboardLayout& l = *layouts.layout(i);
            settings->setActiveByName(l.name, true);
            layouts.select(i);
            for (int32_t page = 0; page < layouts.pageCount(); ++page) {
                SCOPED_TRACE(l.name.str() + " page " + std::to_string(page));
                LabelContext gc;
                gc.clip = keyboard;
                drawer->draw(keyboard, gc);
                ASSERT_EQ(drawer->drawnLayout(), i);
                ASSERT_FALSE(gc.frames.empty());
                for (const CRectF& frame : gc.frames) EXPECT_TRUE(inside(frame, keyboard)) << text(frame);
                // The labels inside their frames, clear of their sides.
                for (const Label& label : gc.labels) {
                    const CRectF& f = label.frame;
                    EXPECT_GE(label.x, f.x + 0.05f * f.width) << label.text << " in " << text(f);
                    EXPECT_LE(label.x + label.width, f.x + 0.95f * f.width) << label.text << " in " << text(f);
                    EXPECT_LE(label.baseline, f.y + f.height) << label.text << " in " << text(f);
                    EXPECT_GE(label.baseline - label.size / 2, f.y) << label.text << " in " << text(f);
                }
                // Each key of the page is hit where it is drawn.
                int32_t key = 0;
                const int32_t first = page * KeyboardLayouts::kRowsPerPage;
                for (int32_t r = 0; r < int32_t(l.rows.size()); ++r)
                    for (size_t k = 0; k < l.rows[size_t(r)].length(); ++k, ++key) {
                        if (r < first || r >= first + KeyboardLayouts::kRowsPerPage) continue;
                        const CRectF rect = drawer->keyRect(key);
                        EXPECT_TRUE(inside(rect, keyboard)) << key << " " << text(rect);
                        CKeyboardDrawer::Hit hit;
                        ASSERT_EQ(drawer->hitTest(rect.center(), hit), CKeyboardDrawer::keyGrid) << key;
                        EXPECT_EQ(hit.code, l.rows[size_t(r)].charAt(k)) << key;
                    }
                layouts.nextPage();
            }
        }
    }
}

// A row of more keys than 0.083 of the width each can hold shares the width
// out; a row that fits keeps that key size.
TEST_F(KeyboardFit, OnlyARowTooWideForTheKeyboardGetsNarrowerKeys) {
    const CRectF keyboard{0, 20, 100, 60};
    CRefPtr<CKeyboardDrawer> drawer(new CKeyboardDrawer(layouts, settings.get()));
    settings->setActiveByName(CString("Ru"), true);
    layouts.selectByName(CString("Ru"));
    LabelContext gc;
    drawer->draw(keyboard, gc);
    // "ЙЦУКЕНГШЩЗХЪ " (13 keys), "ФЫВАПРОЛДЖЭ " (12), "ЯЧСМИТЬБЮ" (9).
    EXPECT_NEAR(drawer->keyRect(0).width, 100.0f / 13, 1e-4);
    EXPECT_NEAR(drawer->keyRect(0).x, 0, 1e-4);
    EXPECT_NEAR(drawer->keyRect(12).x + drawer->keyRect(12).width, 100, 1e-4);
    EXPECT_NEAR(drawer->keyRect(13).width, 8.3f, 1e-4);
    EXPECT_NEAR(drawer->keyRect(13).x, (100 - 12 * 8.3f) / 2, 1e-4);
    EXPECT_NEAR(drawer->keyRect(25).width, 8.3f, 1e-4);
    EXPECT_NEAR(drawer->keyRect(25).x, (100 - 9 * 8.3f) / 2, 1e-4);
    // A press lands on the key drawn under it.
    CKeyboardDrawer::Hit hit;
    EXPECT_EQ(drawer->hitTest({100 - 0.5f, drawer->keyRect(12).center().y}, hit), CKeyboardDrawer::keyGrid);
    EXPECT_EQ(hit.code, uint32_t(' '));
    EXPECT_EQ(drawer->hitTest({0.5f, drawer->keyRect(0).center().y}, hit), CKeyboardDrawer::keyGrid);
    EXPECT_EQ(hit.code, 0x0419u);  // Й
}

// The typed text, short and at the longest the page takes, inside the
// input box, and never much larger than the keys' letters. (On a screen
// twelve times wider than high the page's margins, a share of the width,
// leave the box no height at all: such shapes are left out.)
TEST_F(KeyboardFit, TheTypedTextStaysInItsBoxAtTheKeysSize) {
    const std::vector<std::string> texts = {"Садовая", "Äulestrasse 12", "Schwimmbadweg-AbzweigungSägaweg 1",
                                            "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
    for (const navtest::ScreenShape& shape : shapes()) {
        if (shape.widthPx > 4 * shape.heightPx) continue;
        SCOPED_TRACE(shape.name);
        const CRectF screen{0, 0, shape.width, shape.height};
        CRefPtr<CKeyboardDrawer> keys(new CKeyboardDrawer(layouts, settings.get()));
        keys->layout(AppLayout(shape.width, shape.height).keyboard());
        const float keyLetters = std::min(keys->keyWidth(), keys->keyHeight()) / 2;
        for (const std::string& typed : texts) {
            SCOPED_TRACE(typed);
            CRefPtr<CAddrSrchInputDrawer> page(new CAddrSrchInputDrawer(layouts));
            page->setText(CString(typed.c_str()));
            LabelContext gc;
            gc.clip = screen;
            page->draw(screen, gc);
            const CRectF box = page->part(CAddrSrchInputDrawer::inputBox);
            const Label* shown = nullptr;
            for (const Label& label : gc.labels)
                if (label.frame.x == box.x && label.frame.y == box.y && label.frame.width == box.width) shown = &label;
            ASSERT_NE(shown, nullptr);
            EXPECT_GE(shown->x, box.x);
            EXPECT_LE(shown->x + shown->width, box.x + box.width) << shown->text;
            EXPECT_LE(shown->baseline, box.y + box.height);
            EXPECT_LE(shown->size, 1.5f * keyLetters);
            // The end of what was typed is always shown.
            const std::string tail = typed.substr(typed.size() - 1);
            EXPECT_EQ(shown->text.substr(shown->text.size() - tail.size()), tail);
        }
    }
}

}  // namespace
