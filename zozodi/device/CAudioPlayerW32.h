#pragma once
// Plays the playlist one file after the other on its thread
// "AudioPlayerW32": each entry is opened as a stream source and decoded into
// a pool of ten one-second buffers that the output plays. Playback starts
// once five seconds are decoded, or at the end of a shorter track.
#include <atomic>

#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CThread.h"
#include "zozodi/base/CWinHandle.h"
#include "zozodi/device/CAudioOutputW32.h"
#include "zozodi/device/CAudioPlayer.h"
#include "zozodi/device/CAudioSource.h"

namespace zozodi {

class CAudioPlayerW32 : public CAudioPlayer, public CAudioBufferSource, public CRunnable {
public:
    enum Command {
        cmd_change_track = 1,
        cmd_open_format = 2,
        cmd_next_buffer = 3,
        cmd_fill = 4,
        cmd_drain = 5,
        cmd_stop_drain = 6,
        cmd_error = 7,
    };
    static constexpr int pool_size = 10;
    static constexpr int prebuffer_count = 5;

    // Constructed and initialised; null when init fails. Delete it with
    // destroy() after stop() (or let the last reference go).
    static CRefPtr<CAudioPlayerW32> create();
    ~CAudioPlayerW32() override;

    bool init() override;
    void stop() override;
    void play() override;
    void pause() override;
    int getDuration(const CString& url) override;
    void setForceReinit(bool force) override;

    CAudioBuffer* lockBuffer(uint32_t method, bool force) override;
    void unlockBuffer(CAudioBuffer* buffer, uint32_t method) override;
    void wake() override;

    int run() override;

    int state() const { return m_State.load(); }

private:
    CAudioPlayerW32() = default;

    void switchCmd();
    bool onCmdChangeTrack();
    bool onCmdOpenFormat();
    bool onCmdSwitchBuffer();
    bool onCmdFill();
    bool freeBuffers(bool afterStop);
    void releaseBuffers();
    // A buffer the player was filling when a stop came goes back unplayed.
    void dropCurrentBuffer();
    // Decoded audio the output has not taken yet is not played after a stop.
    void dropUnplayedBuffers();

    CThread* m_pThread = nullptr;
    CRefPtr<CWinHandle> m_WakeEvent;
    std::atomic<int> m_State{cmd_change_track};
    int m_PrevState = cmd_change_track;
    int m_PrebufferCountdown = 0;
    navcore::CMutex m_EnabledMutex;
    bool m_bEnabled = true;
    // Set by pause until the thread has seen it: the end of the playlist
    // also clears the enabled flag, and a wake-up then means nothing.
    bool m_bPauseRequested = false;
    bool m_bPlayAfterPause = false;  // a play since the last pause
    CAudioSource* m_pSource = nullptr;
    CAudioBuffer* m_pCurrent = nullptr;
    uint64_t m_FillSequence = 0;
    // Slots change only in open format; the output scans them concurrently.
    navcore::CMutex m_PoolMutex;
    CAudioBuffer* m_Pool[pool_size] = {};
    std::atomic<bool> m_bStopped{false};
};

}  // namespace zozodi
