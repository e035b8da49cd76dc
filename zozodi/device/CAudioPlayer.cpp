/*
 * Keeps the player parts that do not depend on the platform. Volume calls pass through to the
 * output when one is set. The playlist is a queue guarded by m_PlaylistMutex, and callbacks sit in
 * four lists, one per kind, all guarded by m_CallbackMutex.
 */
#include "zozodi/device/CAudioPlayer.h"

#include "platform/log.h"

namespace zozodi {

void CAudioPlayer::setVolume(uint32_t level) {
    platform::log_printf("CAudioPlayer::setVolume( %d ) m_pOutput=0x%X", static_cast<int>(level),
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_pOutput.get())));
    if (m_pOutput) m_pOutput->setVolume(level);
}

// Without an output the volume reads as 0.
uint32_t CAudioPlayer::getVolume() { return m_pOutput ? m_pOutput->getVolume() : 0; }

void CAudioPlayer::addToPlaylist(const CString& url) {
    navcore::Mutex_guard lock(m_PlaylistMutex);
    m_Playlist.push_back(url);
}

void CAudioPlayer::popPlaylist() {
    navcore::Mutex_guard lock(m_PlaylistMutex);
    if (!m_Playlist.empty()) m_Playlist.pop_front();
}

void CAudioPlayer::clearPlaylist() {
    navcore::Mutex_guard lock(m_PlaylistMutex);
    m_Playlist.clear();
}

std::vector<CString> CAudioPlayer::playlist() {
    navcore::Mutex_guard lock(m_PlaylistMutex);
    // Copied under the lock, so the caller walks the result without holding it.
    return {m_Playlist.begin(), m_Playlist.end()};
}

int CAudioPlayer::addCallback(int kind, CAudioPlayerCallback function, void* user) {
    if (kind < 0 || kind > 3 || !function) return -1;
    navcore::Mutex_guard lock(m_CallbackMutex);
    auto& list = m_Callbacks[kind];
    // Example: an empty list gives 0, and a list whose last entry has index 2 gives 3. After
    // removals an index can be handed out again.
    int index = list.empty() ? 0 : list.back().index + 1;
    list.push_back({function, user, index});
    return index;
}

void CAudioPlayer::removeCallback(int kind, CAudioPlayerCallback function, void* user) {
    if (kind < 0 || kind > 3) return;
    navcore::Mutex_guard lock(m_CallbackMutex);
    // The index is ignored here; every entry that matches both function and user goes.
    m_Callbacks[kind].remove_if(
        [&](const CallbackEntry& e) { return e.function == function && e.user == user; });
}

void CAudioPlayer::callCallbacks(int kind) {
    navcore::Mutex_guard lock(m_CallbackMutex);
    // Runs the callbacks in the order they were added, with m_CallbackMutex held for the whole
    // pass.
    for (const CallbackEntry& e : m_Callbacks[kind]) e.function(kind, e.user);
}

void CAudioPlayer::clearCallbacks() {
    navcore::Mutex_guard lock(m_CallbackMutex);
    for (auto& list : m_Callbacks) list.clear();
}

}  // namespace zozodi
