#pragma once
// Plays 16-bit PCM through the wave output (platform/wave_out.h). Its thread
// "AudioOutputW32" takes filled buffers from the player, hands them to the
// device and gives each back once the device has played it. It owns the
// device volume and restores, at close, the volume it found when it first
// opened the device.
#include <atomic>
#include <list>
#include <memory>

#include "navcore/mutex.h"
#include "platform/wave_out.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CThread.h"
#include "zozodi/base/CWinHandle.h"
#include "zozodi/device/CAudioOutput.h"

namespace zozodi {

class CAudioOutputW32 : public CAudioOutput, public CRunnable {
public:
    // Commands of the output thread.
    enum Command {
        cmd_unprepare = 1,  // give played buffers back to the source
        cmd_prepare = 2,    // take a filled buffer
        cmd_write = 3,      // hand it to the device
        cmd_error = 4,      // the device rejected a block: idle until reset or reopened
        cmd_reset = 5,      // give back everything after a device reset
    };

    // The output with its thread running; null when the thread cannot start.
    static CRefPtr<CAudioOutputW32> create();
    ~CAudioOutputW32() override;

    bool initOutput(const CAudioFormat& format, CAudioBufferSource* source, bool force) override;
    void close() override;
    bool allocBuffer(CAudioBuffer** slot, int seconds) override;
    bool freeBuffer(CAudioBuffer* buffer) override;
    void wake() override;
    void requestReset() override;
    void setVolume(uint32_t level) override;
    uint32_t getVolume() override;

    int run() override;

    int state() const { return m_State.load(); }
    bool isOpened() const { return m_bOpened.load(); }

private:
    struct Entry {
        platform::Wave_header header;
        CAudioBuffer* buffer = nullptr;
        bool written = false;  // the device has it (and will report it done)
    };

    CAudioOutputW32() = default;
    static void onDeviceDone(platform::Wave_header* header, void* context);

    // One pass of commands; the inner loop runs while a command asks to go on.
    void switchCmd();
    bool onCmdUnprepare();
    bool onCmdPrepareBuffer();
    bool onCmdWriteBlock();
    bool onCmdReset();
    bool isPlayed(const CAudioBuffer* buffer);
    // Returns a buffer's entry to the source and removes the entry.
    void giveBack(std::list<Entry>::iterator entry, bool wakeSource);

    CThread* m_pThread = nullptr;
    std::atomic<bool> m_bOpened{false};
    bool m_bEverOpened = false;
    navcore::CMutex m_FlagMutex;
    bool m_bEnabled = true;
    navcore::CMutex m_DoneMutex;
    // Held around every use of the device: initOutput may replace it while
    // the thread runs.
    navcore::CMutex m_DeviceMutex;
    std::atomic<int> m_State{cmd_unprepare};
    int m_PrevState = cmd_unprepare;
    CAudioFormat m_Format;
    std::atomic<CAudioBufferSource*> m_pSource{nullptr};
    std::list<Entry> m_Entries;  // newest first; used by the thread only
    CRefPtr<CWinHandle> m_WakeEvent;
    navcore::CMutex m_VolumeMutex;
    uint32_t m_SavedVolume = 0;  // found at the first opening, restored by close
    bool m_bSavedVolume = false;
    uint32_t m_PendingVolume = 0;  // set before the first opening
    bool m_bPendingVolume = false;
    std::unique_ptr<platform::Wave_out> m_Device;
};

}  // namespace zozodi
