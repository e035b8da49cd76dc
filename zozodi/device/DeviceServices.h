#pragma once
// The services the device data configures that live above this layer (the
// location manager, the traffic download, the track upload, the connection
// manager) and the voice playback. Each is reached through a slot that its
// own subsystem fills in at start-up; an empty slot logs what it would have
// been told. Tests put recorders in the slots.
#include <cstdint>
#include <functional>
#include <vector>

#include <json/value.h>

#include "zozodi/base/CString.h"

namespace zozodi {

struct DeviceServices {
    // CLocationManager::init on the location manager singleton.
    std::function<void(const Json::Value& deviceData)> initLocation;
    // CMainJamTransfer::setProtocolVersion.
    std::function<void(int version)> setJamProtocolVersion;
    // The track upload's server index and dump flag.
    std::function<void(int index)> setTrackServerIndex;
    std::function<void(bool dump)> setTrackDump;
    // CMainConnectionManager::Create: kind 1 GPRS dial-up, 2 Bluetooth, 3 the system's connection.
    std::function<void(int kind, const CString& connectionName)> createConnection;

    // The voice playback (CVoiceGuidance by default).
    std::function<void(int ms)> setVoicePause;
    std::function<void(bool restore)> setVoiceRestoreVolume;
    std::function<void(bool reinit)> setVoiceReinitOutput;
    std::function<void(const CString& window, uint32_t message, uint32_t wOn, uint32_t wOff, uint32_t lOn,
                       uint32_t lOff)>
        setVoicePlaybackMsg;
    std::function<void(const CString& window, const CString& messageName, uint32_t wOn, uint32_t wOff,
                       uint32_t lOn, uint32_t lOff)>
        setVoicePlaybackMsgByName;

    // The orderly exit of services above this layer, run in order when the
    // main window goes, before the settings are saved (the location manager
    // stops its provider here, so that no provider thread holds up the exit).
    // Added through addShutdownStep.
    std::vector<std::function<void()>> shutdownSteps;
};

// The process's slots. Filled in before the device data is applied; read
// on the thread that applies it.
DeviceServices& deviceServices();

// Adds a step to the orderly exit. Services add theirs when first used, on
// whichever thread that is (a remote command's worker opens the map
// dataset while the main thread starts the voice playback).
void addShutdownStep(std::function<void()> step);

// Runs the shutdown steps once: later calls find none.
void runShutdownSteps();

// The slots as a fresh process has them (tests restore them with it).
DeviceServices defaultDeviceServices();

}  // namespace zozodi
