#pragma once
// The serial receiver's page on a root of its own, over fake serial ports
// (tests/support/fake_serial_ports.h) and a serial provider whose reader
// hears nothing: what the page posts, what its search shows, and what it
// hands the provider and the location manager.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "location_screens_fixture.h"
#include "platform/thread.h"
#include "support/fake_serial_ports.h"
#include "support/wait_for.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/location/CNMEAcommProvider.h"
#include "zozodi/location/GPSsettings.h"
#include "zozodi/location/INMEAReader.h"
#include "zozodi/locationscreens/GpsPortEvents.h"
#include "zozodi/locationscreens/GpsPortSearch.h"
#include "zozodi/locationscreens/GpsSerialSettingsPage.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"

namespace locationtest {

// Reads nothing until stopped, as a port without a receiver.
struct SilentReader : INMEAReader {
    bool isOpen() override { return true; }
    bool isLive() override { return true; }
    int readInto(CNMEAparser&) override {
        std::unique_lock<std::mutex> guard(lock);
        wake.wait(guard, [this] { return interrupted; });
        return 0;
    }
    int write(const void*, int) override { return -1; }
    void close() override {}
    void interrupt() override {
        std::lock_guard<std::mutex> guard(lock);
        interrupted = true;
        wake.notify_all();
    }
    std::mutex lock;
    std::condition_variable wake;
    bool interrupted = false;
};

struct QuietSerialProvider : CNMEAcommProvider {
    QuietSerialProvider() : CNMEAcommProvider(GPSsettings::instance(), false) {}
    CRefPtr<INMEAReader> createReader() override {
        ++readers;
        return CRefPtr<INMEAReader>(new SilentReader());
    }
    std::atomic<int> readers{0};
};

// Writes down what reaches the root queue after the page has seen it; a
// search's progress as the panel then shows it.
class SerialPageEvents : public CEventHandler {
    ZOZODI_CLASS(SerialPageEvents)
public:
    std::vector<std::string> events;
    std::vector<std::string> shown;
    std::function<std::string()> panel;
    void handle(CRefPtr<CEvent>& event) override;
};

class SerialPageTest : public testing::Test {
public:
    const CRectF kPage{0, 6.48f, 127, 56.88f};

    void SetUp() override;
    void TearDown() override;
    static CLocationManager& manager() { return CLocationManager::instance(); }

    // A new provider, and so a new page, after the settings record holds
    // that port and rate.
    void makePage(const char* storedPort, int32_t storedBaud);
    void fakePorts(std::map<std::string, navtest::PortSpec> specs);

    CGPSSettingsState& settings() const;
    CFindGPSPortState& search() const;
    CGPSPortInfoDrawer& drawer() const;
    CGPSScanDrawer& scanDrawer() const;
    bool searching() const;

    std::vector<std::string> paint(CDrawer& d);
    std::vector<std::string> paint() { return paint(drawer()); }
    std::string panelLine();

    CPointF arrow(const CRectF& selector, bool right) const {
        return {selector.x + selector.width * (right ? 5.0f : 1.0f) / 6, selector.y + selector.height / 2};
    }
    CPointF button() const { return drawer().buttonRect.center(); }
    void tap(CPointF from, CPointF to) {
        root->dispatchMouse(1, from);
        root->dispatchMouse(2, to);
        root->queue().dispatch();
    }
    void tap(CPointF at) { tap(at, at); }
    // Until the page is back on its selectors.
    bool settle();
    // Until every search thread has ended; then what they posted is taken.
    void drainSearches();
    std::vector<std::string> posted() {
        std::vector<std::string> out;
        out.swap(recorder->events);
        return out;
    }

    navtest::PortWorld world;
    std::vector<std::string> portNames;
    CRefPtr<QuietSerialProvider> serial;
    CRefPtr<navtest::FakeLocationProvider> other;
    CRefPtr<CRootFrame> root;
    CRefPtr<CFrame> frame;
    CRefPtr<CNMEAcommSettingsFSM> fsm;
    CGPSSettingsState* settingsState = nullptr;
    CFindGPSPortState* searchState = nullptr;
    CRefPtr<SerialPageEvents> recorder{new SerialPageEvents()};
};

}  // namespace locationtest
