#pragma once
// The map-opening screen headless: its root and machine as the application
// makes them, over a temporary program folder with its own settings, its
// own map store and two languages, with the event queue's injected clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/map_fixture.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/host/CMapOpenFSM.h"
#include "zozodi/host/CMapOpenRoot.h"
#include "zozodi/host/MapOpenEvents.h"
#include "zozodi/host/MapOpenStates.h"

namespace hosttest {

// Keeps what reaches mainEQ for the application object.
class AppEventLog : public CEventHandler {
public:
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* change = queryAs<CChangeRootEvent>(event.get()))
            keys.push_back(std::string("changeroot ") + std::to_string(change->m_Action) + " " +
                           (change->m_RootClass ? change->m_RootClass->name : "-"));
        else
            keys.push_back(event->getClass()->name);
    }
    std::vector<std::string> keys;
};

inline int64_t& testClock() {
    static int64_t now = 1000;
    return now;
}

class MapOpenScreenTest : public HostTest {
protected:
    static constexpr const char* callerTitle = "CALLER";

    void SetUp() override {
        HostTest::SetUp();
        tmp.write("langres/en.lang", langFile("en_US", "English", true));
        tmp.write("langres/ru.lang", langFile("ru_RU", "Русский", false));
        CStrResMgr::instance().init(CPath("strres.db"));
        CStrResMgr::instance().setLanguage(languageIndex("en_US"));
        mapSettings = std::make_unique<MapSettingsList>(*profile);
        mapSettings->load();
        pager = navcore::Shared_ptr<navcore::Store2_pager>(new navcore::Store2_pager());
        CMapOpenFSM::Sources sources;
        sources.activeSettings = [this] { return MapSettings::getActive(*mapSettings); };
        sources.catalogue.properties.dataset =
            navcore::Shared_ptr<navcore::Global_dataset>(new navcore::Global_dataset(pager));
        CMapOpenFSM::setSources(sources);
        appLog = new AppEventLog();
        const CClassInfo* classes[] = {&CCloseAppEvent::classInfo(), &CChangeRootEvent::classInfo()};
        mainEQ().installHandler(CRefPtr<CEventHandler>(appLog), 2, classes);
        std::filesystem::create_directories(tmp.path() / "maps");
        push_screen_title(CString(callerTitle));
    }
    void TearDown() override {
        root.reset();
        for (int i = 0; i < 20 && !screen_caption().empty(); ++i) pop_screen_title();
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(appLog), 0, nullptr);
        CMapOpenFSM::setSources({});
        mapSettings.reset();
        HostTest::TearDown();
    }

    static std::string langFile(const std::string& locale, const std::string& name, bool fallback) {
        return "{ \"Usage\": \"UI language\", \"Locale id\": \"" + locale + "\", \"Language name\": \"" + name +
               "\", \"Use as fallback language\": " + (fallback ? "true" : "false") + ", \"Strings\": {} }";
    }
    static int languageIndex(const std::string& locale) {
        for (int i = 0; i < CStrResMgr::instance().count(); ++i)
            if (CStrResMgr::instance().localeId(i).str() == locale) return i;
        return -1;
    }

    // A map file with an English and a Russian name; its device path.
    std::string writeNamedMap(const std::string& relative, const std::string& en, const std::string& ru) {
        const std::string props = R"({"dataset:name": {"en_US": ")" + en + R"(", "ru_RU": ")" + ru + "\"}}";
        return platform::to_device_path(tmp.write(relative, buildScene(townScene(props)).image.bytes()).string());
    }
    std::string devicePath(const std::string& relative) {
        return platform::to_device_path((tmp.path() / relative).string());
    }

    MapSettings& remembered() { return *MapSettings::getActive(*mapSettings); }

    // The root as the application makes it; not yet activated.
    void makeScreen() {
        root = new CMapOpenRoot([] { return testClock(); });
        root->setRect({0, 0, 320, 240});
        CRefPtr<CFrameFSM> machine;
        assignCast(machine, createFSM(findClass("zozodi.fsm.map_open")));
        ASSERT_TRUE(machine);
        root->setFSM(machine);
        fsm = queryAs<CMapOpenFSM>(machine.get());
        ASSERT_TRUE(fsm);
    }
    // Posts into the root's queue and dispatches until nothing is left,
    // then hands mainEQ's events to the log.
    void post(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        settle();
    }
    void post(CEvent& event) { post(CRefPtr<CEvent>(&event)); }
    void settle() {
        for (int i = 0; i < 8; ++i) root->queue().dispatch();
        mainEQ().dispatch();
    }
    void activate() { post(activate_root_event()); }
    void deactivate() { post(deactivate_root_event()); }

    std::string current() const {
        CFSMState* state = fsm->currentState();
        return state ? state->getClass()->name : "none";
    }
    template <class T>
    T* stateAs(int index) const {
        return queryAs<T>(fsm->state(index));
    }
    template <class T>
    CRefPtr<T> drawerOf(int index) const {
        CRefPtr<T> drawer;
        assignCast(drawer, fsm->state(index)->getStateDrawer());
        return drawer;
    }
    bool mouse(int32_t kind, CPointF point = {100, 100}) { return root->dispatchMouse(kind, point); }

    std::unique_ptr<MapSettingsList> mapSettings;
    navcore::Shared_ptr<navcore::Store2_pager> pager;
    CRefPtr<CMapOpenRoot> root;
    CMapOpenFSM* fsm = nullptr;
    AppEventLog* appLog = nullptr;
};

enum StateIndex { checkMap = 0, notFound, found, mapProperties, opening, errorOpen };

}  // namespace hosttest
