// The traffic settings page against the real traffic service and a
// loopback traffic server: a download animates the light, its end stops
// the animation and shows the points, and every listener call reaches the
// page on the main thread only (the thread that dispatches the main queue
// here is the test's).
#include <gtest/gtest.h>

#include <thread>

#include "online/jam_page_machine.h"
#include "support/jam_file_writer.h"
#include "support/wait_for.h"

namespace jampage {
namespace {

using namespace std::chrono_literals;

using navtest::wait_for;

class JamPageService : public JamPageMachineTest {};

TEST_F(JamPageService, DownloadAnimatesTheLightAndItsEndShowsThePoints) {
    navtest::LoopbackHttpServer server;
    navtest::JamFileWriter w;
    w.time = 1700000000;
    w.color = 2;
    w.points = 7;
    for (uint64_t k = 0; k < 8; ++k) w.keyV6(5 + k, true, 12, 1);
    // A slow drip: the download runs while the test steps the light.
    navtest::ScriptedReply reply = navtest::ScriptedReply::text(navtest::gzipBytes(w.bytes()), "application/octet-stream");
    reply.pieceSize = 1;
    reply.delayBetweenPieces = 50ms;
    server.script("/jams.php", reply);
    install(makeService(true, &server));
    ASSERT_NO_FATAL_FAILURE(build());
    activate();
    service->start();

    // Progress reaches the page only through the main queue.
    ASSERT_TRUE(server.waitForBodyBytes(1, 20s));
    ASSERT_TRUE(wait_for([&] { return service->getReceivedBytes() > 0 || service->getState() == 2; }));
    EXPECT_EQ(page->blinking, 0);
    ASSERT_TRUE(wait_for([&] {
        mainEQ().dispatch();
        return page->blinking == 1;
    }));
    EXPECT_TRUE(drawer->m_Animating);
    EXPECT_TRUE(drawer->m_LightPhase);
    EXPECT_FLOAT_EQ(drawer->m_Angle, kTrafficLightStartAngle);
    // The first reports may come before any body byte.
    EXPECT_TRUE(wait_for([&] {
        mainEQ().dispatch();
        return drawer->m_LastKB > 0.0f;
    }));
    EXPECT_EQ(page->blinking, 1);
    redraws.clear();
    // The first tick 200 ms after the progress, then one every 10 ms.
    g_now += 199;
    root->queue().dispatch();
    EXPECT_FLOAT_EQ(drawer->m_Angle, kTrafficLightStartAngle);
    g_now += 1;
    root->queue().dispatch();
    EXPECT_NEAR(drawer->m_Angle, kTrafficLightStartAngle + 0.157f, 1e-5);
    g_now += 9;
    root->queue().dispatch();
    EXPECT_NEAR(drawer->m_Angle, kTrafficLightStartAngle + 0.157f, 1e-5);
    g_now += 1;
    root->queue().dispatch();
    EXPECT_NEAR(drawer->m_Angle, kTrafficLightStartAngle + 0.314f, 1e-5);
    EXPECT_EQ(redraws.count(drawer->lightRect()), 2) << "a tick repaints only the light";
    EXPECT_EQ(redraws.full, 0);

    // The end of the attempt: told on the worker, applied here.
    ASSERT_TRUE(wait_for([&] { return service->getState() == CMainJamTransfer::kDataReceived; }));
    EXPECT_EQ(page->blinking, 1) << "not before the main queue is dispatched";
    EXPECT_FALSE(drawer->m_HasData);
    // The worker sets its state before it posts the end: dispatch until the
    // end has arrived.
    ASSERT_TRUE(wait_for([&] {
        mainEQ().dispatch();
        return page->blinking == 0;
    }));
    EXPECT_FALSE(drawer->m_Animating);
    EXPECT_TRUE(drawer->m_LightPhase);
    EXPECT_TRUE(drawer->m_HasData);
    EXPECT_EQ(drawer->m_State, CMainJamTransfer::kDataReceived);
    EXPECT_EQ(drawer->m_LightColor, 2);
    EXPECT_EQ(drawer->m_Points, 7);
    bool error = true;
    EXPECT_EQ(drawer->trafficText(error), text("T_ID_TRAFFIC_STATUS_07"));
    EXPECT_FALSE(error);
    const float angle = drawer->m_Angle;
    advance(10);
    advance(10);
    EXPECT_FLOAT_EQ(drawer->m_Angle, angle) << "the ticks have stopped";

    // A page opened while the service runs takes its data at once.
    deactivate();
    ASSERT_TRUE(service->isRunning());
    ASSERT_NO_FATAL_FAILURE(build());
    EXPECT_EQ(drawer->m_LightColor, 0);
    activate();
    EXPECT_EQ(drawer->m_LightColor, 2);
    EXPECT_EQ(drawer->m_Points, 7);
    EXPECT_EQ(drawer->m_DataTime, 1700000000u);
    EXPECT_TRUE(drawer->m_HasData);
    EXPECT_NEAR(drawer->m_TotalKB * 1024, float(service->getReceivedBytes()), 0.5f);
    service->stop();
    mainEQ().dispatch();
    deactivate();
}

}  // namespace
}  // namespace jampage
