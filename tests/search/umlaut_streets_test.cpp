// The streets of the Liechtenstein map whose names have umlauts or ß, typed
// on the on-screen keyboard alone: every key tapped where the keyboard draws
// it, through its hit testing, while the query page switches off the keys
// that continue no name of the map. Each name, typed to its end, is among
// the page's results.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "framework/settings_fixture.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"
#include "navcore/store2/keyword_index.h"
#include "navcore/store2/map_host.h"
#include "platform/text_case.h"
#include "support/temp_dir.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/search/CAddrSrchInputDrawer.h"
#include "zozodi/search/CAddressSearchInputState.h"
#include "zozodi/search/CKeyboardDrawer.h"
#include "zozodi/search/CKeyboardFSM.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/KeyboardSettings.h"

namespace {

using namespace zozodi;
namespace fs = std::filesystem;

const std::string osm_file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";

int64_t g_typingNow = 1000;
int64_t typingClock() { return g_typingNow; }

// The query page alone: what it posts comes back to it.
class InputOnly : public CFrameFSM {
public:
    explicit InputOnly(CRefPtr<CAddressSearchInputState> input) : m_Input(std::move(input)) {}
    void getInitialState(CRefPtr<CFSMState>& state) override { state = CRefPtr<CFSMState>(m_Input.get()); }

private:
    CRefPtr<CAddressSearchInputState> m_Input;
};

bool hasUmlaut(const std::string& name) {
    for (const char* letter : {"ä", "ö", "ü", "Ä", "Ö", "Ü", "ß"})
        if (name.find(letter) != std::string::npos) return true;
    return false;
}

// A name as people write it: it starts with a letter, and besides letters
// and digits it has only separators and dots ("Dr. Albert Schädler-Strasse").
// Two of the map's names are not: "...bündt" and "Treppe_Klenn_Rütte".
bool written(const std::string& name) {
    const CString text(name.c_str());
    if (text.empty() || platform::to_lower(text.charAt(0)) == platform::to_upper(text.charAt(0))) return false;
    for (size_t i = 0; i < text.length(); ++i) {
        const uint32_t ch = text.charAt(i);
        const bool letter = platform::to_lower(ch) != platform::to_upper(ch) || ch == 0xDF;  // ß has no capital here
        if (!letter && !(ch >= '0' && ch <= '9') && ch != '.' && !navcore::is_name_separator(ch)) return false;
    }
    return true;
}

class UmlautStreets : public settingstest::SettingsTest {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists(osm_file)) return;
        const mapbuild::Osm_extract extract = mapbuild::read_osm_file(osm_file);
        std::set<std::string> names;
        for (const mapbuild::Osm_road& road : extract.roads)
            if (hasUmlaut(road.names.name) && written(road.names.name)) names.insert(road.names.name);
        streets_ = new std::vector<std::string>(names.begin(), names.end());
        mapbuild::Map_summary summary;
        dir_ = new navtest::TempDir;
        const std::string file =
            dir_->write("liechtenstein.ndb",
                        mapbuild::build_database(mapbuild::map_osm_extract(extract, {}, summary)).image.bytes())
                .string();
        navcore::install_map_dataset();
        slot_ = navcore::open_map_database(file);
    }
    static void TearDownTestSuite() {
        if (dir_) navcore::close_map_database(slot_);
        delete dir_;
        delete streets_;
        dir_ = nullptr;
        streets_ = nullptr;
    }

    void SetUp() override {
        if (!fs::exists(osm_file))
            GTEST_SKIP() << "OpenStreetMap extract " << osm_file << " is absent (it comes from ../shared/data/osm)";
        SettingsTest::SetUp();
        g_typingNow = 1000;
        fs::copy_file(fs::path(NAV_BINARY_DIR) / "apps" / "default.layout", tmp.path() / "default.layout");
        ASSERT_TRUE(layouts.load(CString("default.layout"), 1));
        profile = std::make_unique<CProfile>();
        profile->Init("settings.db");
        settings = std::make_unique<KeyboardSettingsList>(*profile, layouts);
        // The driver chose German on the languages page: its button is
        // second, after "123".
        settings->promoteLayout(CString("De"));
        layouts.selectByName(settings->activeName());

        CAddressSearchInputState::Sources s;
        s.layouts = &layouts;
        s.results = &results;
        s.keyboardSettings = settings.get();
        s.broadcastPause = [](uint8_t) {};
        s.viewMode = [] { return 0; };
        input = CRefPtr<CAddressSearchInputState>(new CAddressSearchInputState(s));
        page = CRefPtr<CAddrSrchInputDrawer>(new CAddrSrchInputDrawer(layouts));
        input->setDrawer(CRefPtr<CDrawer>(page.get()));
        root = CRefPtr<CRootFrame>(new CRootFrame(&typingClock));
        root->setRect(screen);
        machine = CRefPtr<InputOnly>(new InputOnly(input));
        machine->start();
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        frametest::RecordingGraphContext gc;
        page->draw(screen, gc);

        keys = CRefPtr<CKeyboardDrawer>(new CKeyboardDrawer(layouts, settings.get()));
        keyboardMachine = CRefPtr<CKeyboardFSM>(new CKeyboardFSM(keys));
        keyboard = createKeyboardFrame(layout.keyboard(), keyboardMachine);
        root->addChild(keyboard);
        keyboard->setVisible(true, false);
        layouts.setListener(input.get());
        paint();
    }
    void TearDown() override {
        layouts.setListener(nullptr);
        results.releaseCursor();
        if (root) {
            root->removeChild(keyboard);
            root->setFSM(CRefPtr<CFrameFSM>());
        }
        keyboard.reset();
        keyboardMachine.reset();
        keys.reset();
        machine.reset();
        root.reset();
        input.reset();
        page.reset();
        settings.reset();
        profile.reset();
    }

    // The keyboard painted as the screen would after a change: it follows
    // the chosen layout then.
    void paint() {
        frametest::RecordingGraphContext gc;
        keys->draw(layout.keyboard(), gc);
    }
    void tap(CPointF at) {
        root->dispatchMouse(1, at);
        root->dispatchMouse(2, at);
        root->queue().dispatch();
        root->queue().dispatch();
    }
    // The key of `ch` (compared in lower case) on the current layout; -1
    // when it has none.
    int32_t keyOf(uint32_t ch) const {
        int32_t key = 0;
        for (const CString& row : layouts.current()->rows)
            for (size_t i = 0; i < row.length(); ++i, ++key)
                if (platform::to_lower(row.charAt(i)) == ch && !(row.charAt(i) == ' ')) return key;
        return -1;
    }
    // Taps the language button of the first layout on the keyboard's buttons
    // that has `ch`; false when none has it.
    bool switchTo(uint32_t ch) {
        for (int32_t b = 0; b < keys->languageButtonCount(); ++b) {
            const CString name = settings->at(b)->m_Name.get();
            for (int32_t i = 0; i < layouts.count(); ++i) {
                if (layouts.layout(i)->name != name) continue;
                const CString all = [&] {
                    CString joined;
                    for (const CString& row : layouts.layout(i)->rows) joined += row;
                    return joined;
                }();
                for (size_t k = 0; k < all.length(); ++k)
                    if (all.charAt(k) != ' ' && platform::to_lower(all.charAt(k)) == ch) {
                        const CRectF buttons = keys->area(CKeyboardDrawer::languageButtons);
                        tap({buttons.x + (float(b) + 0.5f) * keys->keyWidth(), buttons.y + buttons.height / 2});
                        paint();
                        return layouts.current() == layouts.layout(i);
                    }
            }
        }
        return false;
    }
    // Types `name` key by key as a driver does: the space key for a
    // separator, the key of each other character, on the layout that has
    // it. The text that was typed (stops at the first key that typed
    // nothing) and why it stopped.
    std::string typeOnKeys(const std::string& name, std::string& why) {
        while (!input->text().empty()) tap(keys->area(CKeyboardDrawer::deleteKey).center());
        const CString all(name.c_str());
        for (size_t i = 0; i < all.length(); ++i) {
            const uint32_t ch = platform::to_lower(all.charAt(i));
            const size_t before = input->text().length();
            if (navcore::is_name_separator(ch)) {
                tap(keys->area(CKeyboardDrawer::spaceKey).center());
            } else {
                if (keyOf(ch) < 0 && !switchTo(ch)) {
                    why = "no layout of the keyboard has " + CString(char32_t(all.charAt(i))).str();
                    break;
                }
                const int32_t key = keyOf(ch);
                if (!layouts.isKeyEnabled(key)) {
                    why = "the key " + CString(char32_t(all.charAt(i))).str() + " is switched off";
                    break;
                }
                tap(keys->keyRect(key).center());
            }
            if (input->text().length() != before + 1) {
                why = "the tap typed nothing";
                break;
            }
        }
        return input->text().str();
    }
    bool found(const std::string& name) {
        for (int32_t i = 0; const Object_search_group* row = results.item(i); ++i)
            if (row->name.str() == name) return true;
        return false;
    }

    static navtest::TempDir* dir_;
    static uint32_t slot_;
    static std::vector<std::string>* streets_;

    const CRectF screen{0, 0, 93.6f, 56.2f};  // 800 x 480 pixels
    const AppLayout layout{screen.width, screen.height};
    KeyboardLayouts layouts;
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<KeyboardSettingsList> settings;
    CObjectSearchResults results;
    CRefPtr<CAddressSearchInputState> input;
    CRefPtr<CAddrSrchInputDrawer> page;
    CRefPtr<CRootFrame> root;
    CRefPtr<InputOnly> machine;
    CRefPtr<CKeyboardDrawer> keys;
    CRefPtr<CKeyboardFSM> keyboardMachine;
    CRefPtr<CFrame> keyboard;
};
navtest::TempDir* UmlautStreets::dir_ = nullptr;
uint32_t UmlautStreets::slot_ = 0;
std::vector<std::string>* UmlautStreets::streets_ = nullptr;

TEST_F(UmlautStreets, AreTypedOnTheKeyboardWithItsHintsToTheirEnd) {
    ASSERT_NE(streets_, nullptr);
    // "Äulestrasse", "Städtle", "Aubündt", ... and "Bangserstraße".
    ASSERT_GT(streets_->size(), 100u);
    for (const std::string& street : *streets_) {
        std::string why;
        const std::string typed = typeOnKeys(street, why);
        EXPECT_TRUE(why.empty()) << street << ": typed \"" << typed << "\", then " << why;
        if (why.empty()) EXPECT_TRUE(found(street)) << street << " is not among the results of \"" << typed << "\"";
    }
}

}  // namespace
