#pragma once
// Helpers of the settings tests: an application object of the test's own
// over a screen rectangle the test chooses, which records the root changes
// and closes it handles, and a handler that records the events it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CBaseApp.h"

namespace settingstest {

using namespace zozodi;

// Keeps the key of every event it is given (and the events).
class EventRecorder : public CEventHandler {
    ZOZODI_CLASS(EventRecorder)
public:
    std::vector<std::string> keys;
    std::vector<CRefPtr<CEvent>> events;
    void handle(CRefPtr<CEvent>& event) override;
    // The keys so far, forgotten.
    std::vector<std::string> take();
    // Installs it on the queue for the classes.
    void listenTo(CEventQueue& queue, std::initializer_list<const CClassInfo*> classes);
};

// The application object: init builds nothing; root changes and closes are
// recorded before the application carries them out.
class SettingsTestApp : public CBaseApp {
    ZOZODI_CLASS(SettingsTestApp)
public:
    struct Change {
        int32_t action;
        const CClassInfo* root;
        CRefPtr<CEvent> argument;
    };
    std::vector<Change> changes;
    int closes = 0;
    // The diagonals of the screen size events, in inches.
    std::vector<float> diagonals;

    CRefPtr<CRootFrame> init() override { return CRefPtr<CRootFrame>(); }
    void handle(CRefPtr<CEvent>& event) override;
};

// Makes the test's application object over the rectangle and releases it
// at the end of the scope.
class ScopedTestApp {
public:
    explicit ScopedTestApp(const CRectF& screen);
    ~ScopedTestApp();
    ScopedTestApp(const ScopedTestApp&) = delete;
    ScopedTestApp& operator=(const ScopedTestApp&) = delete;
    SettingsTestApp& app() const;
    // Dispatches mainEQ and hands over the changes recorded so far.
    std::vector<SettingsTestApp::Change> takeChanges() const;
    // The same as action numbers.
    std::vector<int32_t> takeActions() const;

private:
    const char* m_SavedStartKey;
};

}  // namespace settingstest
