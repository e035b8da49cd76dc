/*
 * Holds the process's single DeviceServices, built on first use with the voice slots bound to the
 * CVoiceGuidance singleton and the other slots empty. The shutdown-step list has a lock of its
 * own, so steps can be added from any thread.
 */
#include "zozodi/device/DeviceServices.h"

#include <mutex>

#include "zozodi/device/CVoiceGuidance.h"

namespace zozodi {
namespace {

std::mutex& shutdownStepsLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

DeviceServices defaultDeviceServices() {
    DeviceServices services;
    // Each lambda looks up the singleton only when called, so building the defaults does not
    // create the voice playback.
    services.setVoicePause = [](int ms) { CVoiceGuidance::instance().setPausePriorPlayback(ms); };
    services.setVoiceRestoreVolume = [](bool on) { CVoiceGuidance::instance().setRestoreVolumePriorPlayback(on); };
    services.setVoiceReinitOutput = [](bool on) { CVoiceGuidance::instance().setReinitializeAudioOutput(on); };
    services.setVoicePlaybackMsg = [](const CString& window, uint32_t message, uint32_t wOn, uint32_t wOff,
                                      uint32_t lOn, uint32_t lOff) {
        CVoiceGuidance::instance().setPlaybackMsg(window, message, wOn, wOff, lOn, lOff);
    };
    services.setVoicePlaybackMsgByName = [](const CString& window, const CString& name, uint32_t wOn,
                                            uint32_t wOff, uint32_t lOn, uint32_t lOff) {
        CVoiceGuidance::instance().setPlaybackMsg(window, name, wOn, wOff, lOn, lOff);
    };
    return services;
}

DeviceServices& deviceServices() {
    static DeviceServices services = defaultDeviceServices();
    return services;
}

void addShutdownStep(std::function<void()> step) {
    std::lock_guard<std::mutex> guard(shutdownStepsLock());
    deviceServices().shutdownSteps.push_back(std::move(step));
}

void runShutdownSteps() {
    std::vector<std::function<void()>> steps;
    {
        std::lock_guard<std::mutex> guard(shutdownStepsLock());
        // Swapping under the lock empties the list, so a second run finds nothing. The steps run
        // outside the lock, so a step may add a new step without deadlock; that new step waits for
        // a later run.
        steps.swap(deviceServices().shutdownSteps);
    }
    for (const std::function<void()>& step : steps) {
        if (step) step();
    }
}

}  // namespace zozodi
