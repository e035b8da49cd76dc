/*
 * Plays audio buffers through a wave-out device, driven by its own thread. The thread cycles a
 * state machine: unprepare gives back played buffers, prepare locks the source's next play buffer,
 * write sends it to the device, then unprepare again. The device's done callback sets a buffer's
 * played bit and wakes the thread. `requestReset` only clears the enabled flag. The next pass then
 * resets the device and switches to the reset state, which returns every entry, polling until none
 * remain. Separate mutexes guard the device, the played bits, the enabled flag and the volume
 * fields.
 */
#include "zozodi/device/CAudioOutputW32.h"

#include <cstring>
#include <new>

#include "platform/event.h"
#include "platform/log.h"
#include "platform/wait.h"

namespace zozodi {

namespace {

// Truncated to 32 bits only for the `%X` log fields.
unsigned ptr32(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// While the device still holds blocks after a reset, the thread looks again
// this often instead of spinning.
constexpr uint32_t reset_poll_ms = 5;

}  // namespace

// Returns null when the object or its thread cannot be made. The thread runs this object's `run`.
CRefPtr<CAudioOutputW32> CAudioOutputW32::create() {
    CRefPtr<CAudioOutputW32> output(new (std::nothrow) CAudioOutputW32());
    if (!output) return nullptr;
    output->m_WakeEvent = CWinHandle::createEvent(false, false);
    output->m_pThread = CThread::create(output.get(), "AudioOutputW32", false, 0, 0);
    if (!output->m_pThread) return nullptr;
    return output;
}

// The device is released under the same lock every device call takes.
CAudioOutputW32::~CAudioOutputW32() {
    navcore::Mutex_guard lock(m_DeviceMutex);
    m_Device.reset();
}

bool CAudioOutputW32::initOutput(const CAudioFormat& format, CAudioBufferSource* source, bool force) {
    platform::log_printf("CAudioOutputW32::initOutput() inited(%d), force reinit(%d)", m_bOpened.load() ? 1 : 0,
                         force ? 1 : 0);
    // The source is stored before the format check, so a call with an unchanged format still
    // replaces it.
    m_pSource.store(source);
    navcore::Mutex_guard lock(m_DeviceMutex);
    if (!force && m_bOpened.load() && format.bitsPerSample == m_Format.bitsPerSample &&
        format.sampleRate == m_Format.sampleRate && format.channels == m_Format.channels)
        return true;
    if (m_bOpened.load()) {
        m_Device.reset();
        m_bOpened.store(false);
    }
    platform::Wave_format wave;
    wave.channels = format.channels;
    wave.sample_rate = format.sampleRate;
    wave.bits_per_sample = format.bitsPerSample;
    m_Device = platform::wave_out_open(wave, &CAudioOutputW32::onDeviceDone, this);
    if (!m_Device) return false;
    m_Format = format;
    m_State.store(cmd_unprepare);
    {
        navcore::Mutex_guard volumeLock(m_VolumeMutex);
        // Only on the first open: the device volume found is kept for `close` to restore, and a
        // volume set while nothing was open is applied.
        if (!m_bEverOpened) {
            m_bEverOpened = true;
            uint32_t found = platform::wave_out_volume();
            if (m_bPendingVolume) platform::wave_out_set_volume(m_PendingVolume);
            m_SavedVolume = found;
            m_bSavedVolume = true;
        }
    }
    m_bOpened.store(true);
    return true;
}

void CAudioOutputW32::close() {
    {
        navcore::Mutex_guard volumeLock(m_VolumeMutex);
        // The output thread is given up to 1000 ms to end. The device itself stays open until the
        // destructor.
        if (m_bSavedVolume) platform::wave_out_set_volume(m_SavedVolume);
    }
    CThread* thread = std::exchange(m_pThread, nullptr);
    if (thread && CThread::Destroy(thread, true, 1000) != 0)
        platform::log_printf("CAudioOutputW32::close(): the output thread did not end");
}

bool CAudioOutputW32::allocBuffer(CAudioBuffer** slot, int seconds) {
    if (!slot || seconds <= 0 || !m_bOpened.load()) return false;
    // For example, 2 seconds of 2 channels at 22050 Hz and 16 bits gives 2·2·22050·16/8 = 176400
    // bytes. The upper bound keeps the size within the 32-bit capacity.
    uint64_t size = static_cast<uint64_t>(seconds) * static_cast<uint64_t>(m_Format.channels) *
                    static_cast<uint64_t>(m_Format.sampleRate) * static_cast<uint64_t>(m_Format.bitsPerSample) / 8;
    if (size == 0 || size > 0x7FFFFFFFu) return false;
    // A large enough buffer is reused as it is, without being zeroed again.
    if (*slot && (*slot)->capacity >= size) return true;
    auto* buffer = new (std::nothrow) CAudioBuffer();
    auto* data = new (std::nothrow) uint8_t[size]();
    auto* mutex = new (std::nothrow) navcore::CMutex();
    // If any of the three allocations fails, the others are freed too.
    if (!buffer || !data || !mutex) {
        delete buffer;
        delete[] data;
        delete mutex;
        return false;
    }
    buffer->mutex = mutex;
    buffer->data = data;
    buffer->capacity = static_cast<uint32_t>(size);
    // A smaller buffer left in the slot by an earlier format would be lost.
    if (*slot && !freeBuffer(*slot)) platform::log_printf("CAudioOutputW32::allocBuffer(): busy buffer replaced");
    *slot = buffer;
    return true;
}

bool CAudioOutputW32::freeBuffer(CAudioBuffer* buffer) {
    // Nonzero flags, such as a played bit not yet cleared by `giveBack`, mark the buffer as busy.
    if (!buffer || buffer->flags.load() != 0) return false;
    delete buffer->mutex;
    delete[] buffer->data;
    delete buffer;
    return true;
}

void CAudioOutputW32::wake() {
    if (m_WakeEvent) platform::event_set(m_WakeEvent->handle());
}

void CAudioOutputW32::requestReset() {
    {
        navcore::Mutex_guard lock(m_FlagMutex);
        m_bEnabled = false;
    }
    wake();
}

void CAudioOutputW32::setVolume(uint32_t level) {
    navcore::Mutex_guard volumeLock(m_VolumeMutex);
    if (m_bOpened.load()) {
        platform::wave_out_set_volume(level);
    } else {
        m_PendingVolume = level;
        m_bPendingVolume = true;
    }
}

// Read from the device each time, with no lock; `onCmdWriteBlock` uses it to skip silent output.
uint32_t CAudioOutputW32::getVolume() { return platform::wave_out_volume(); }

void CAudioOutputW32::onDeviceDone(platform::Wave_header* header, void* context) {
    auto* self = static_cast<CAudioOutputW32*>(context);
    // `header->user` holds the buffer that `onCmdPrepareBuffer` stored there.
    auto* buffer = reinterpret_cast<CAudioBuffer*>(header->user);
    {
        navcore::Mutex_guard lock(self->m_DoneMutex);
        if (buffer) buffer->flags.fetch_or(audio_buffer_played);
    }
    self->wake();
}

int CAudioOutputW32::run() {
    CThread* self = thread();
    for (;;) {
        // Waits without limit, except during a reset that still holds entries, when it looks again
        // every 5 ms. A false wait ends the thread.
        uint32_t wait = (m_State.load() == cmd_reset && !m_Entries.empty()) ? reset_poll_ms : platform::infinite;
        if (!self->waitAny(m_WakeEvent.get(), wait)) return 0;
        switchCmd();
    }
}

void CAudioOutputW32::switchCmd() {
    bool enabled;
    {
        navcore::Mutex_guard lock(m_FlagMutex);
        enabled = m_bEnabled;
    }
    // The thread wakes itself so that the next pass runs `onCmdReset`. The device reset then makes
    // the device report its written blocks as done.
    if (!enabled) {
        m_PrevState = m_State.exchange(cmd_reset);
        {
            navcore::Mutex_guard lock(m_FlagMutex);
            m_bEnabled = true;
        }
        wake();
        navcore::Mutex_guard lock(m_DeviceMutex);
        if (m_bOpened.load() && m_Device) m_Device->reset();
        return;
    }
    // Handlers run until one returns false. That happens when the source has no buffer, when a
    // reset still holds entries, or for a state outside the four, such as `cmd_error`, which
    // remains until `initOutput` or a reset replaces it.
    bool goOn = true;
    while (goOn) {
        int state = m_State.load();
        platform::log_printf("CAudioOutputW32::switchCmd(%d)", state);
        switch (state) {
            case cmd_unprepare: goOn = onCmdUnprepare(); break;
            case cmd_prepare: goOn = onCmdPrepareBuffer(); break;
            case cmd_write: goOn = onCmdWriteBlock(); break;
            case cmd_reset: goOn = onCmdReset(); break;
            default: goOn = false; break;
        }
    }
}

bool CAudioOutputW32::isPlayed(const CAudioBuffer* buffer) {
    navcore::Mutex_guard lock(m_DoneMutex);
    // Read under the same mutex the done callback uses to set the bit.
    return (buffer->flags.load() & audio_buffer_played) != 0;
}

void CAudioOutputW32::giveBack(std::list<Entry>::iterator entry, bool wakeSource) {
    CAudioBuffer* buffer = entry->buffer;
    {
        navcore::Mutex_guard lock(m_DoneMutex);
        // Clearing the flags lets `freeBuffer` accept the buffer again later.
        buffer->flags.store(0);
    }
    // A short last block of a track must never replay old samples.
    std::memset(buffer->data, 0, buffer->capacity);
    buffer->used = 0;
    CAudioBufferSource* source = m_pSource.load();
    if (source) source->unlockBuffer(buffer, audio_lock_play);
    m_Entries.erase(entry);
    // During a reset the source is not woken for each buffer.
    if (wakeSource && source) source->wake();
}

bool CAudioOutputW32::onCmdUnprepare() {
    bool again = true;
    while (again) {
        again = false;
        // Erasing an entry invalidates the iterator, so the scan restarts after each give-back
        // until a full pass finds nothing played.
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
            if (!isPlayed(it->buffer)) continue;
            {
                navcore::Mutex_guard lock(m_DeviceMutex);
                if (m_Device) m_Device->unprepare(it->header);
            }
            giveBack(it, true);
            again = true;
            break;
        }
    }
    m_State.store(cmd_prepare);
    return true;
}

bool CAudioOutputW32::onCmdPrepareBuffer() {
    CAudioBufferSource* source = m_pSource.load();
    CAudioBuffer* buffer = source ? source->lockBuffer(audio_lock_play, false) : nullptr;
    if (!buffer) {
        m_State.store(cmd_unprepare);
        return false;
    }
    // New entries go to the front, and `onCmdWriteBlock` writes the front entry, which is the one
    // just taken.
    Entry& entry = m_Entries.emplace_front();
    entry.buffer = buffer;
    entry.header.data = buffer->data;
    entry.header.length = buffer->used;
    entry.header.user = reinterpret_cast<uintptr_t>(buffer);
    platform::log_printf("CAudioOutputW32::onCmdPrepareBuffer() buffer=0x%X", ptr32(buffer));
    m_State.store(cmd_write);
    return true;
}

bool CAudioOutputW32::onCmdWriteBlock() {
    if (m_Entries.empty()) {
        m_State.store(cmd_unprepare);
        return true;
    }
    Entry& entry = m_Entries.front();
    // With the volume at 0 the block is marked played without being written, so the next unprepare
    // returns it at once.
    if (getVolume() == 0) {
        platform::log_printf("CAudioOutputW32::onCmdWriteBlock() skip if zero volume");
        navcore::Mutex_guard lock(m_DoneMutex);
        entry.buffer->flags.fetch_or(audio_buffer_played);
        m_State.store(cmd_unprepare);
        return true;
    }
    navcore::Mutex_guard lock(m_DeviceMutex);
    if (!m_Device || m_Device->prepare(entry.header) != platform::wave_ok) {
        platform::log_printf("CAudioOutputW32::onCmdWriteBlock() the device rejected buffer=0x%X", ptr32(entry.buffer));
        // A rejected block stays unwritten in the list, and `switchCmd` stops in the error state.
        m_State.store(cmd_error);
        return true;
    }
    int result = m_Device->write(entry.header);
    platform::log_printf(
        "CAudioOutputW32::onCmdWriteBlock() waveOutPrepareHeader done, pWaveHeader->dwUser=0x%X, pWaveHeader=0x%X, "
        "waveOutWrite returned 0x%X",
        static_cast<unsigned>(entry.header.user), ptr32(&entry.header), static_cast<unsigned>(result));
    if (result != platform::wave_ok) {
        m_State.store(cmd_error);
        return true;
    }
    // `onCmdReset` waits for the device only on entries marked written.
    entry.written = true;
    m_State.store(cmd_unprepare);
    return true;
}

bool CAudioOutputW32::onCmdReset() {
    bool again = true;
    while (again) {
        again = false;
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
            // A block taken but never written (a reset between taking and
            // writing, or one the device rejected) will never be reported
            // done: it comes back now, or the reset would never end.
            if (it->written && !isPlayed(it->buffer)) continue;
            // Entries that were never written are unprepared and returned as well.
            int result = platform::wave_ok;
            {
                navcore::Mutex_guard lock(m_DeviceMutex);
                if (m_Device) result = m_Device->unprepare(it->header);
            }
            platform::log_printf("CAudioOutputW32::onCmdReset() waveOutUnprepareHeader returned 0x%X",
                                 static_cast<unsigned>(result));
            giveBack(it, false);
            again = true;
            break;
        }
    }
    if (!m_Entries.empty()) return false;  // polled again shortly (see run)
    m_State.store(cmd_unprepare);
    return true;
}

}  // namespace zozodi
