#pragma once
// Plays route guidance's spoken messages: each prompt name is resolved to a
// file of the chosen voice set (a folder inside "audio" of the program
// folder) and queued in the audio player. Other programs may be told, by a
// posted message, when a message starts and when it has ended (so that a car
// radio can lower its volume). The device profile's audio settings drive the
// control calls.
#include <cstdint>
#include <functional>
#include <mutex>

#include "zozodi/base/CPath.h"
#include "zozodi/device/Audio_sink.h"
#include "zozodi/device/CAudioPlayerW32.h"

namespace zozodi {

class CVoiceGuidance : public Audio_sink {
public:
    // The one instance, created on first use and destroyed at exit.
    static CVoiceGuidance& instance();

    // Picks the default voice folder and starts the player; a player that
    // cannot start leaves every call without effect.
    CVoiceGuidance();
    ~CVoiceGuidance() override;
    CVoiceGuidance(const CVoiceGuidance&) = delete;
    CVoiceGuidance& operator=(const CVoiceGuidance&) = delete;

    // Control.
    void setPausePriorPlayback(int ms);
    void setRestoreVolumePriorPlayback(bool restore);
    void setReinitializeAudioOutput(bool reinit);
    void setPlaybackMsg(const CString& windowTitle, uint32_t message, uint32_t wParamOn, uint32_t wParamOff,
                        uint32_t lParamOn, uint32_t lParamOff);
    // The message number is the one registered for the name (at most 255
    // UTF-16 units are used).
    void setPlaybackMsg(const CString& windowTitle, const CString& messageName, uint32_t wParamOn,
                        uint32_t wParamOff, uint32_t lParamOn, uint32_t lParamOff);
    void setVolume(uint8_t level);
    uint8_t getVolume();
    // Stops the player and ends its threads; nothing plays afterwards.
    // Runs with the program's shutdown steps and at destruction.
    void shutdown();

    // The name of the voice set the user chose (a folder in "audio"), asked
    // for each prompt; by default none, so the default voice folder plays.
    void setVoiceSetProvider(std::function<CString()> provider);

    // Audio sink.
    int length(const CString& prompt) override;
    void push(const CString& prompt) override;
    void push_pause(int ms) override;
    void pop() override;
    void clear() override;
    void play() override;
    void stop() override;

    // The "file:///" URL of a prompt in the current voice folder.
    CString getCorrectFilePath(const CString& prompt);
    // Posts the on- or off-message when posting is set up.
    void doPaybackMsg(bool on);

    CAudioPlayerW32* player() const { return m_pPlayer.get(); }
    const CString& defaultVoiceFolder() const { return m_DefaultVoiceFolder; }

    static constexpr const char* pause_prompt = "1sec.ogg";

private:
    static void onPlaylistFinished(int kind, void* user);

    CRefPtr<CAudioPlayerW32> m_pPlayer;
    std::mutex m_Mutex;  // the fields below: set on the caller's thread, read on the player's
    int m_PausePriorPlayback = 0;
    bool m_bRestoreVolume = false;
    bool m_bReinitOutput = false;
    uint8_t m_Volume = 0;
    CString m_DefaultVoiceFolder;
    std::function<CString()> m_VoiceSetProvider;
    bool m_bPostMessages = false;
    bool m_bCallbackAdded = false;
    CString m_WindowTitle;
    uint32_t m_Message = 0;
    uint32_t m_wParamOn = 0, m_wParamOff = 0, m_lParamOn = 0, m_lParamOff = 0;
};

}  // namespace zozodi
