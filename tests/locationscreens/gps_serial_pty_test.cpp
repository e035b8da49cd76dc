// The serial receiver's page end to end on the real scanner and the real
// serial provider: a pseudo-terminal talking NMEA is the only port listed;
// the page's automatic search finds it, the manager runs the provider on it
// and its fixes reach a listener.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "location_screens_fixture.h"
#include "platform/serial_port.h"
#include "platform/thread.h"
#include "support/fake_serial_ports.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/location/CNMEAcommProvider.h"
#include "zozodi/location/GPSsettings.h"
#include "zozodi/location/ILocationListener.h"
#include "zozodi/locationscreens/GpsPortSearch.h"
#include "zozodi/locationscreens/GpsSerialSettingsPage.h"

namespace locationtest {
namespace {

// A constant clock for the root frame: every read returns 1000, so no timing in the page depends
// on the wall clock.
int64_t testClock() { return 1000; }

// A receiver on the far end of a pseudo-terminal, reachable as "GPD7:",
// saying a fix over and over until it goes.
class PtyReceiver {
public:
    // openpty returns a connected master and slave pair and writes the slave's device path into
    // name; the test keeps the master end and speaks as the receiver on it.
    PtyReceiver() {
        char name[256];
        if (openpty(&m_Master, &m_Slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        // Raw mode on the master, so the sentences pass as written with no line editing, echo or
        // character translation by the terminal layer.
        termios tio{};
        tcgetattr(m_Master, &tio);
        cfmakeraw(&tio);
        tcsetattr(m_Master, TCSANOW, &tio);
        // Nobody may be reading: what does not fit is dropped, as on a wire.
        fcntl(m_Master, F_SETFL, fcntl(m_Master, F_GETFL) | O_NONBLOCK);
        // The alias is how the pseudo-terminal becomes a listed port; the test expects it to show
        // up as "GPD7:".
        platform::set_serial_port_alias("GPD7", name);
        // The talker thread runs until the destructor sets m_Stop, so fixes keep arriving however
        // long the search and the provider take to start.
        m_Talker = std::thread([this] {
            const std::string fix =
                navtest::gps_rmc() + navtest::sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
            while (!m_Stop) {
                // The result is ignored: on the non-blocking master a full buffer makes the write
                // fail or fall short, and that copy of the fix is simply lost.
                [[maybe_unused]] const ssize_t written = ::write(m_Master, fix.data(), fix.size());
                // The pace of a receiver; nothing waits on it.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // The thread is joined before the descriptors are closed, so it never writes to a closed or
    // reused descriptor; the alias is then cleared so no later test lists the port.
    ~PtyReceiver() {
        m_Stop = true;
        m_Talker.join();
        platform::set_serial_port_alias("GPD7", "");
        ::close(m_Slave);
        ::close(m_Master);
    }

private:
    // Both ends stay open for the receiver's whole lifetime and are closed only in the destructor.
    int m_Master = -1, m_Slave = -1;
    std::atomic<bool> m_Stop{false};
    std::thread m_Talker;
};

// The count is atomic because onLocation may run on a thread other than the test's, while wait_for
// reads it on the test thread.
struct FixCounter : ILocationListener {
    void onLocation(const CLocationFix&) override { ++fixes; }
    void onSatellites(int, int, const int32_t*, const CSatelliteInfo*) override {}
    std::atomic<int> fixes{0};
};

TEST(GpsSerialPagePty, TheAutomaticSearchFindsAPseudoTerminalAndItsFixesReachAListener) {
    // An empty temporary folder serves as the serial device folder, so the only port the page can
    // list is the alias.
    navtest::TempDir noDevices;
    platform::set_serial_device_folder(noDevices.str());
    // The stored port, the speed and the provider are cleared first, so the page starts with no
    // chosen port and the automatic search must supply one.
    set_gps_scanner_setup(nullptr);
    GPSsettings::instance().port.set(CString());
    GPSsettings::instance().baud.set(0);
    LocationManagerSettings::instance().providerName.set(CString(LocationManagerSettings::disabled));
    CLocationManager& manager = CLocationManager::instance();
    {
        // The receiver is declared first in the scope, so it is destroyed last, after the manager
        // is shut down and every platform thread has ended.
        PtyReceiver receiver;
        CRefPtr<CNMEAcommProvider> serial(new CNMEAcommProvider());
        // The manager is offered this one provider only, so the search's result can only go to it.
        manager.setProviderSource([&](std::vector<CLocationProvider*>& out) { out.push_back(serial.get()); });
        manager.init(Json::Value());
        manager.selectProvider(CRefPtr<CLocationProvider>(serial));
        FixCounter listener;
        manager.addListener(&listener);

        CRefPtr<CRootFrame> root(new CRootFrame(&testClock));
        root->setRect({0, 0, 127, 72});
        CRefPtr<CFrame> frame(new CFrame());
        // The band is 9% to 88% of the 72-unit screen: y = 0.09 × 72 = 6.48, height = 0.79 × 72 =
        // 56.88.
        frame->setRect({0, 6.48f, 127, 56.88f});
        root->addChild(frame);
        CRefPtr<CNMEAcommSettingsFSM> fsm;
        // The provider's settings machine is placed in the band, as the real screen would host it;
        // its first state is the port page.
        assignCast(fsm, serial->getSettingsFSM());
        ASSERT_TRUE(fsm);
        frame->setFSM(CRefPtr<CFrameFSM>(fsm));
        auto* page = queryAs<CGPSSettingsState>(fsm->currentState());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->portNames(), (std::vector<CString>{CString("GPD7:")})) << "only the alias is listed";
        // The drawer is painted once before the tap, which aims at the centre of its buttonRect.
        auto* d = queryAs<CGPSPortInfoDrawer>(page->getStateDrawer().get());
        frametest::RecordingGraphContext gc;
        d->draw(frame->getRect(), gc);

        // Kind 1 is the press and kind 2 the release; both land on the same point, and dispatching
        // the queue delivers what the tap posted.
        root->dispatchMouse(1, d->buttonRect.center());
        root->dispatchMouse(2, d->buttonRect.center());
        root->queue().dispatch();
        // Right after the tap the machine has left the page for the search.
        EXPECT_NE(fsm->currentState(), page) << "searching";
        // Each poll dispatches the root queue, so the search's events keep reaching the machine
        // until the manager reports that the provider runs.
        ASSERT_TRUE(navtest::wait_for([&] {
            root->queue().dispatch();
            return manager.isRunning();
        }));
        EXPECT_EQ(fsm->currentState(), page);
        EXPECT_STREQ(GPSsettings::instance().port.get().c_str(), "GPD7:");
        // With a pseudo-terminal the rate is never checked, so the first entry of speeds is the
        // one stored.
        EXPECT_EQ(GPSsettings::instance().baud.get(), CGPSPortScanner::speeds[0])
            << "a pseudo-terminal has no line speed: the first rate tried answers";
        EXPECT_TRUE(navtest::wait_for([&] { return listener.fixes.load() > 0; }));

        // Shutdown order: the listener goes before it leaves scope, the manager stops, the machine
        // is taken off the frame, and re-initialising without a source drops the manager's hold on
        // the provider; only then are all threads awaited.
        manager.removeListener(&listener);
        manager.deactivate();
        frame->setFSM(CRefPtr<CFrameFSM>());
        manager.setProviderSource(nullptr);
        manager.init(Json::Value());
        ASSERT_TRUE(platform::wait_for_all_threads(platform::infinite));
    }
    // The shared settings are reset for the tests that follow, this time with the provider name
    // set to none.
    platform::set_serial_device_folder("");
    GPSsettings::instance().port.set(CString());
    GPSsettings::instance().baud.set(0);
    LocationManagerSettings::instance().providerName.set(CString(LocationManagerSettings::none));
}

}  // namespace
}  // namespace locationtest
