/*
 * Runs playback as a state machine on the player thread: on each wake-up, switchCmd runs the
 * handler that m_State selects, and each handler sets the next state and says whether to go on.
 * The steps run from opening a playlist entry, through allocating the pool and filling buffers in
 * turn, to waiting for the output to give every buffer back. The same object is the output's
 * buffer source, and buffers pass between the two threads through per-buffer locks, flag bits and
 * fill sequence numbers. play and pause only set flags under m_EnabledMutex and wake the thread. A
 * pause discards audio not yet delivered, resets the output and polls until every buffer is free
 * before raising audio_stopped, which stop waits for.
 */
#include "zozodi/device/CAudioPlayerW32.h"

#include <cstring>
#include <new>

#include "platform/event.h"
#include "platform/log.h"
#include "platform/wait.h"

namespace zozodi {

namespace {

unsigned ptr32(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// While a stop waits for the output to give buffers back after its reset
// (which wakes nobody), the thread looks again this often.
constexpr uint32_t stop_drain_poll_ms = 5;

void set_event_callback(int, void* user) { platform::event_set(static_cast<CWinHandle*>(user)->handle()); }

}  // namespace

CRefPtr<CAudioPlayerW32> CAudioPlayerW32::create() {
    // With nothrow new, a failed allocation gives a null pointer, which is handled together with a
    // failed init.
    CRefPtr<CAudioPlayerW32> player(new (std::nothrow) CAudioPlayerW32());
    if (!player || !player->init()) return nullptr;
    return player;
}

CAudioPlayerW32::~CAudioPlayerW32() {
    release_audio_source(m_pSource);
    // Both threads have ended (each held a reference): nobody holds a buffer.
    for (CAudioBuffer*& buffer : m_Pool) {
        if (!buffer) continue;
        buffer->flags.store(0);
        if (m_pOutput) m_pOutput->freeBuffer(buffer);
        buffer = nullptr;
    }
}

bool CAudioPlayerW32::init() {
    clearCallbacks();
    clearPlaylist();
    for (CAudioBuffer*& buffer : m_Pool) buffer = nullptr;
    m_WakeEvent = CWinHandle::createEvent(false, false);
    CRefPtr<CAudioOutputW32> output = CAudioOutputW32::create();
    if (!output) return false;
    m_pOutput = output;
    // The thread is started last because run waits on m_WakeEvent and the handlers use m_pOutput.
    // If it cannot start, the output is closed again.
    m_pThread = CThread::create(this, "AudioPlayerW32", false, 2, 0);
    if (!m_pThread) {
        m_pOutput->close();
        m_pOutput = nullptr;
        return false;
    }
    return true;
}

void CAudioPlayerW32::stop() {
    // The exchange lets only the first call go on; later calls, and a player without a thread,
    // return at once.
    if (m_bStopped.exchange(true) || !m_pThread) return;
    CRefPtr<CWinHandle> stopped = CWinHandle::createEvent(true, false);
    // The callback is registered before pause, so the audio_stopped that freeBuffers raises at the
    // end of the drain cannot be missed.
    addCallback(audio_stopped, &set_event_callback, stopped.get());
    pause();
    platform::wait_forever(stopped->handle());
    removeCallback(audio_stopped, &set_event_callback, stopped.get());
    // m_pThread is kept when Destroy returns non-zero.
    if (m_pOutput) m_pOutput->close();
    if (CThread::Destroy(m_pThread, true, 1000) == 0) m_pThread = nullptr;
}

void CAudioPlayerW32::play() {
    {
        navcore::Mutex_guard lock(m_EnabledMutex);
        m_bEnabled = true;
        // This lets a play that arrives during a stop drain start the next entry as soon as the
        // drain ends (see freeBuffers).
        m_bPlayAfterPause = true;
    }
    wake();
}

void CAudioPlayerW32::pause() {
    {
        navcore::Mutex_guard lock(m_EnabledMutex);
        m_bEnabled = false;
        m_bPauseRequested = true;
        m_bPlayAfterPause = false;
    }
    wake();
}

int CAudioPlayerW32::getDuration(const CString& url) {
    // A separate source is opened only to read the format, so the playing source is left alone.
    CAudioSource* source = create_audio_source(url);
    CAudioFormat format;
    bool ok = source && source->getFormat(format);
    release_audio_source(source);
    return ok ? format.durationMs : 0;
}

void CAudioPlayerW32::setForceReinit(bool force) { m_bForceReinit.store(force); }

// A fill request takes the first buffer with no flags. A play request takes the filled, not yet
// playing buffer with the lowest sequence. The buffer returned stays locked until unlockBuffer,
// and the method's bit is added to its flags.
CAudioBuffer* CAudioPlayerW32::lockBuffer(uint32_t method, bool force) {
    CAudioBuffer* accepted = nullptr;
    CAudioBuffer* first = nullptr;
    int locked = 0;
    {
        navcore::Mutex_guard pool(m_PoolMutex);
        first = m_Pool[0];
        for (CAudioBuffer* buffer : m_Pool) {
            if (!buffer) continue;
            if (!buffer->mutex->try_lock()) {
                ++locked;
                continue;
            }
            uint32_t flags = buffer->flags.load();
            if (method == audio_lock_fill && flags == 0) {
                accepted = buffer;
                break;
            }
            // The output plays the oldest filled buffer first.
            if (method == audio_lock_play && (flags & audio_buffer_filled) && !(flags & audio_buffer_playing) &&
                (!accepted || buffer->sequence < accepted->sequence)) {
                if (accepted) accepted->mutex->unlock();
                accepted = buffer;
                continue;
            }
            buffer->mutex->unlock();
        }
    }
    // The forced lock is taken after m_PoolMutex is released, so blocking on a busy first slot
    // does not keep the pool locked.
    if (!accepted && force && first) {
        first->mutex->lock();
        accepted = first;
    }
    if (!accepted) {
        platform::log_printf("CAudioPlayerW32::lockBuffer() error, uMethod=%d, locked=%d", static_cast<int>(method),
                             locked);
        return nullptr;
    }
    accepted->flags.fetch_or(method);
    return accepted;
}

void CAudioPlayerW32::unlockBuffer(CAudioBuffer* buffer, uint32_t method) {
    if (!buffer) return;
    platform::log_printf("CAudioPlayerW32::unlockBuffer() pBuffer=0x%X, uMethod=%d", ptr32(buffer),
                         static_cast<int>(method));
    {
        // The caller still holds the lock from lockBuffer. The guard takes it again around the
        // flag change, and the unlock after it ends the hold that lockBuffer took.
        navcore::Mutex_guard lock(buffer->mutex);
        buffer->flags.fetch_and(~method);
        platform::log_printf("CAudioPlayerW32::unlockBuffer() pBuffer=0x%X uFlags=0x%X, uMethod=%d", ptr32(buffer),
                             static_cast<unsigned>(buffer->flags.load()), static_cast<int>(method));
    }
    buffer->mutex->unlock();
}

void CAudioPlayerW32::wake() {
    if (m_WakeEvent) platform::event_set(m_WakeEvent->handle());
}

int CAudioPlayerW32::run() {
    CThread* self = thread();
    for (;;) {
        uint32_t wait = m_State.load() == cmd_stop_drain ? stop_drain_poll_ms : platform::infinite;
        // A false return from waitAny ends the thread with 0.
        if (!self->waitAny(m_WakeEvent.get(), wait)) return 0;
        switchCmd();
    }
}

void CAudioPlayerW32::switchCmd() {
    bool enabled, pauseRequested;
    {
        navcore::Mutex_guard lock(m_EnabledMutex);
        enabled = m_bEnabled;
        // The request is consumed here, so each pause runs the stop path once.
        pauseRequested = std::exchange(m_bPauseRequested, false);
    }
    // Disabled without a pause: the playlist has ended and a late wake-up
    // (a buffer given back) has nothing to do.
    if (!enabled && !pauseRequested) return;
    if (pauseRequested) {
        // First the buffers, then the reset: a reset that ran before them
        // would let the output take and play what is still decoded.
        dropCurrentBuffer();
        dropUnplayedBuffers();
        if (m_pOutput) m_pOutput->requestReset();
        // The thread re-enables and wakes itself so that the next pass runs cmd_stop_drain.
        m_PrevState = m_State.exchange(cmd_stop_drain);
        {
            navcore::Mutex_guard lock(m_EnabledMutex);
            m_bEnabled = true;
        }
        wake();
        return;
    }
    bool goOn = true;
    // A handler that returns false leaves the thread waiting for the next wake-up in its current
    // state.
    while (goOn) {
        int state = m_State.load();
        platform::log_printf("CAudioPlayerW32::switchCmd(%d)", state);
        switch (state) {
            case cmd_change_track: goOn = onCmdChangeTrack(); break;
            case cmd_open_format: goOn = onCmdOpenFormat(); break;
            case cmd_next_buffer: goOn = onCmdSwitchBuffer(); break;
            case cmd_fill: goOn = onCmdFill(); break;
            case cmd_drain: goOn = freeBuffers(false); break;
            case cmd_stop_drain: goOn = freeBuffers(true); break;
            // m_State stays cmd_error, and only a pause, which moves it to cmd_stop_drain, leaves
            // it.
            case cmd_error:
                callCallbacks(audio_track_error);
                goOn = false;
                break;
            default: goOn = false; break;
        }
    }
}

bool CAudioPlayerW32::onCmdChangeTrack() {
    {
        navcore::Mutex_guard lock(m_PlaylistMutex);
        if (!m_Playlist.empty()) {
            release_audio_source(m_pSource);
            // The entry is removed from the playlist whether or not it opens; an entry that fails
            // to open leads to cmd_error.
            m_pSource = create_audio_source(m_Playlist.front());
            m_Playlist.pop_front();
            m_State.store(m_pSource ? cmd_open_format : cmd_error);
            return true;
        }
    }
    {
        navcore::Mutex_guard lock(m_EnabledMutex);
        // With the flag cleared and no pause pending, later wake-ups return early in switchCmd
        // until play.
        m_bEnabled = false;
    }
    callCallbacks(audio_playlist_finished);
    return false;
}

bool CAudioPlayerW32::onCmdOpenFormat() {
    CAudioFormat format;
    if (!m_pSource || !m_pSource->getFormat(format) || !m_pOutput ||
        !m_pOutput->initOutput(format, this, m_bForceReinit.load())) {
        m_State.store(cmd_error);
        return true;
    }
    {
        navcore::Mutex_guard pool(m_PoolMutex);
        for (int i = 0; i < pool_size; ++i) {
            // Each slot gets a one-second buffer. At the first failure, every slot filled so far
            // is freed again.
            if (m_pOutput->allocBuffer(&m_Pool[i], 1)) continue;
            releaseBuffers();
            m_State.store(cmd_error);
            return true;
        }
    }
    // Playback waits for prebuffer_count filled buffers (see onCmdSwitchBuffer) or for the end of
    // the track (see onCmdFill).
    m_PrebufferCountdown = prebuffer_count;
    m_State.store(cmd_next_buffer);
    callCallbacks(audio_track_started);
    return true;
}

void CAudioPlayerW32::releaseBuffers() {
    for (CAudioBuffer*& buffer : m_Pool) {
        if (buffer && m_pOutput->freeBuffer(buffer)) buffer = nullptr;
    }
}

bool CAudioPlayerW32::onCmdSwitchBuffer() {
    if (m_pCurrent) {
        // This increasing sequence is what lockBuffer uses to hand buffers to the output in fill
        // order.
        m_pCurrent->sequence = ++m_FillSequence;
        m_pCurrent->flags.fetch_or(audio_buffer_filled);
        unlockBuffer(m_pCurrent, audio_lock_fill);
        m_pCurrent = nullptr;
        // Example: from 5, the fifth filled buffer brings the count to 0 and wakes the output
        // once. Later buffers take it below 0, so no further wake-up comes from here.
        if (--m_PrebufferCountdown == 0) m_pOutput->wake();
    }
    CAudioBuffer* buffer = lockBuffer(audio_lock_fill, false);
    if (!buffer) {
        platform::log_printf("CAudioPlayerW32::onCmdSwitchBuffer() error, pBuffer=0x%X", 0u);
        return false;  // the output wakes us when it frees a buffer
    }
    m_pCurrent = buffer;
    m_State.store(cmd_fill);
    return true;
}

bool CAudioPlayerW32::onCmdFill() {
    CAudioBuffer* buffer = m_pCurrent;
    int64_t n = m_pSource ? m_pSource->read(buffer->data + buffer->used, buffer->capacity - buffer->used) : -1;
    if (n > 0) {
        buffer->used += static_cast<uint32_t>(n);
        // A full buffer is passed on through cmd_next_buffer; otherwise reading goes on into the
        // same buffer.
        m_State.store(buffer->used >= buffer->capacity ? cmd_next_buffer : cmd_fill);
        return true;
    }
    if (n < 0) platform::log_printf("CAudioPlayerW32::onCmdFill() decoding failed; the track ends here");
    bool hasData = buffer->used > 0;
    // A read of zero or less ends the track. A partly filled last buffer is still marked filled,
    // and an empty one is unlocked unmarked.
    if (hasData) {
        buffer->sequence = ++m_FillSequence;
        buffer->flags.fetch_or(audio_buffer_filled);
    }
    unlockBuffer(buffer, audio_lock_fill);
    m_pCurrent = nullptr;
    // This starts a track too short for the countdown. Example: three buffers, two of them full,
    // leave the count at 3.
    if (hasData) m_pOutput->wake();
    m_State.store(cmd_drain);
    return true;
}

void CAudioPlayerW32::dropCurrentBuffer() {
    CAudioBuffer* buffer = std::exchange(m_pCurrent, nullptr);
    if (!buffer) return;
    // Its flags are replaced before unlockBuffer clears the fill bit, so no earlier flag survives.
    std::memset(buffer->data, 0, buffer->capacity);
    buffer->used = 0;
    buffer->flags.store(audio_buffer_filling);
    unlockBuffer(buffer, audio_lock_fill);
}

void CAudioPlayerW32::dropUnplayedBuffers() {
    navcore::Mutex_guard pool(m_PoolMutex);
    for (CAudioBuffer* buffer : m_Pool) {
        // Buffers whose lock is taken are left alone. Only those flagged exactly
        // audio_buffer_filled, decoded but not yet taken, are emptied and set back to 0.
        if (!buffer || !buffer->mutex->try_lock()) continue;
        if (buffer->flags.load() == audio_buffer_filled) {
            std::memset(buffer->data, 0, buffer->capacity);
            buffer->used = 0;
            buffer->flags.store(0);
        }
        buffer->mutex->unlock();
    }
}

bool CAudioPlayerW32::freeBuffers(bool afterStop) {
    platform::log_printf("CAudioPlayerW32::freeBuffers(%d)", afterStop ? 1 : 0);
    bool allFree = true;
    {
        navcore::Mutex_guard pool(m_PoolMutex);
        for (CAudioBuffer* buffer : m_Pool) {
            if (!buffer) continue;
            // A buffer whose lock is taken is with the output: not free.
            if (!buffer->mutex->try_lock()) {
                allFree = false;
                break;
            }
            bool free = buffer->flags.load() == 0;
            buffer->mutex->unlock();
            if (!free) {
                allFree = false;
                break;
            }
        }
    }
    if (afterStop) {
        if (!allFree) return false;  // looked at again shortly (see run)
        m_State.store(cmd_change_track);
        // stop waits for this callback, and m_State is already cmd_change_track when it runs.
        callCallbacks(audio_stopped);
        // A play that came while stopping starts the next entry now; its
        // wake-up went into the stop.
        navcore::Mutex_guard lock(m_EnabledMutex);
        return std::exchange(m_bPlayAfterPause, false);
    }
    if (allFree) {
        m_State.store(cmd_change_track);
        return true;
    }
    // After a normal track end, the output is woken to play what is left.
    m_pOutput->wake();
    return false;
}

}  // namespace zozodi
