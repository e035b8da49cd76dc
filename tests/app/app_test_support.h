#pragma once
// What the application object's tests share: classes of their own under
// test keys, a class source that puts them in the place of real keys, and
// a fixture that keeps the process-wide wiring as it found it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zozodi/app/AppWiring.h"
#include "zozodi/framework/CFrameFSM.h"

namespace apptest {

using namespace zozodi;

// A frame state that does nothing.
class IdleState : public CFrameState {
    ZOZODI_CLASS(IdleState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
};

// A frame machine that stays in its one state: stands in for the machines
// of screens not built yet, and for the start-up machine.
class IdleMachine : public CFrameFSM {
    ZOZODI_CLASS(IdleMachine)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override { state = new IdleState(); }
};

// Stands in for the map screen's machine: a frame machine of its own class.
class MapMachine : public IdleMachine {
    ZOZODI_CLASS(MapMachine)
};

// A root of its own class for each stand-in (roots are kept by class).
// Counts the activations it receives.
class CountingRoot : public CRootFrame {
public:
    CountingRoot();
    int activations = 0;
};
#define APPTEST_ROOT(Name)             \
    class Name : public CountingRoot { \
        ZOZODI_CLASS(Name)             \
    };
APPTEST_ROOT(Root1)
APPTEST_ROOT(Root2)
APPTEST_ROOT(Root3)
APPTEST_ROOT(Root4)
APPTEST_ROOT(Root5)
APPTEST_ROOT(Root6)
APPTEST_ROOT(Root7)
APPTEST_ROOT(Root8)
APPTEST_ROOT(Root9)
APPTEST_ROOT(Root10)
APPTEST_ROOT(Root11)
APPTEST_ROOT(Root12)
APPTEST_ROOT(Root13)
APPTEST_ROOT(Root14)
APPTEST_ROOT(Root15)
// The test root classes in order.
const std::vector<const CClassInfo*>& testRootClasses();

// A drawer of its own class for the map drawer's place.
class PlainDrawer : public CDrawer {
    ZOZODI_CLASS(PlainDrawer)
public:
    void draw(const CRectF&, CGraphContext&) override {}
};

// The registry, except where the test put its own class (or nothing).
struct TestClassSource {
    std::map<std::string, const CClassInfo*> replaced;
    std::set<std::string> missing;
    void replace(const std::string& key, const CClassInfo* record) { replaced[key] = record; }
    AppClassSource source() const;
};

// Records the calls of the application object's services in order.
struct Journal {
    mutable std::mutex lock;
    std::vector<std::string> lines;
    void add(const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(line);
    }
    std::vector<std::string> copy() const {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }
};

// Keeps the process-wide wiring and puts it back; the services record into
// the journal instead of reaching the program's subsystems.
class WiringScope {
protected:
    void keepWiring();
    void restoreWiring();

    AppWiring saved;
    Journal journal;
    // What the track-upload switch service hands out; its use count shows
    // who holds the switch.
    std::shared_ptr<int> trackUploadSwitch = std::make_shared<int>(0);
    TestClassSource classes;
};

}  // namespace apptest
