#pragma once
// The map-opening screen headless: its root and machine as the application
// makes them, over a temporary program folder with its own settings, its
// own map store and two languages, with the event queue's injected clock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"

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

// The engine's open as the opening worker calls it: each call records its
// path and thread and waits until the test says how it ends. Shared with
// the workers, so a worker that ends after the test finds it still there.
class OpenGate {
public:
    bool open(const CString& path) {
        std::unique_lock<std::mutex> lock(m_Lock);
        ++m_Active;
        paths.push_back(path.str());
        threads.push_back(platform::thread_name(platform::get_current_thread()));
        m_Changed.notify_all();
        m_Changed.wait(lock, [&] { return !m_Outcomes.empty() || m_Closed; });
        std::function<bool(const CString&)> outcome = [](const CString&) { return false; };
        if (!m_Outcomes.empty()) {
            outcome = std::move(m_Outcomes.front());
            m_Outcomes.pop_front();
        }
        lock.unlock();
        struct Done {
            OpenGate& gate;
            ~Done() {
                std::lock_guard<std::mutex> lock(gate.m_Lock);
                --gate.m_Active;
                gate.m_Changed.notify_all();
            }
        } done{*this};
        return outcome(path);
    }
    // Fails every call from now on and waits until no call is in progress.
    void closeAndWait() {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Closed = true;
        m_Changed.notify_all();
        m_Changed.wait(lock, [&] { return m_Active == 0; });
    }
    // The next waiting call (or the next one to come) ends so.
    void finish(std::function<bool(const CString&)> outcome) {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Outcomes.push_back(std::move(outcome));
        m_Changed.notify_all();
    }
    void finish(bool result) {
        finish([result](const CString&) { return result; });
    }
    bool waitForCalls(size_t count) {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::seconds(30), [&] { return paths.size() >= count; });
    }
    std::vector<std::string> pathsSoFar() {
        std::lock_guard<std::mutex> lock(m_Lock);
        return paths;
    }
    std::vector<std::string> threadsSoFar() {
        std::lock_guard<std::mutex> lock(m_Lock);
        return threads;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::deque<std::function<bool(const CString&)>> m_Outcomes;
    bool m_Closed = false;
    int m_Active = 0;
    std::vector<std::string> paths;
    std::vector<std::string> threads;
};

inline int64_t& testClock() {
    static int64_t now = 1000;
    return now;
}

class MapOpenScreenTest : public MapHostTest {
protected:
    static constexpr const char* callerTitle = "CALLER";

    void SetUp() override {
        MapHostTest::SetUp();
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
        sources.openMap = [gate = gate](const CString& path) { return gate->open(path); };
        CMapOpenFSM::setSources(sources);
        appLog = new AppEventLog();
        const CClassInfo* classes[] = {&CCloseAppEvent::classInfo(), &CChangeRootEvent::classInfo()};
        mainEQ().installHandler(CRefPtr<CEventHandler>(appLog), 2, classes);
        std::filesystem::create_directories(tmp.path() / "maps");
        push_screen_title(CString(callerTitle));
    }
    void TearDown() override {
        gate->closeAndWait();
        root.reset();
        for (int i = 0; i < 20 && !screen_caption().empty(); ++i) pop_screen_title();
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(appLog), 0, nullptr);
        CMapOpenFSM::setSources({});
        mapSettings.reset();
        MapHostTest::TearDown();
        // Workers post after their open returns: none may outlive the test.
        EXPECT_TRUE(platform::wait_for_all_threads(30000));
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

    // Settles the screen until `done` holds, while workers finish.
    template <class Done>
    bool settleUntil(Done done) {
        for (int i = 0; i < 3000; ++i) {
            settle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::shared_ptr<OpenGate> gate = std::make_shared<OpenGate>();
    std::unique_ptr<MapSettingsList> mapSettings;
    navcore::Shared_ptr<navcore::Store2_pager> pager;
    CRefPtr<CMapOpenRoot> root;
    CMapOpenFSM* fsm = nullptr;
    AppEventLog* appLog = nullptr;
};

enum StateIndex { checkMap = 0, notFound, found, mapProperties, opening, errorOpen };

}  // namespace hosttest
