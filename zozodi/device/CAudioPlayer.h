#pragma once
// The playlist and callback lists of the audio player, and its interface.
#include <atomic>
#include <list>
#include <vector>

#include "navcore/mutex.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CString.h"
#include "zozodi/device/CAudioOutput.h"

namespace zozodi {

// Callback kinds.
enum CAudioPlayerEvent : int {
    audio_track_started = 0,
    audio_stopped = 1,           // a stop request (pause) has completed
    audio_playlist_finished = 2,
    audio_track_error = 3,
};

using CAudioPlayerCallback = void (*)(int kind, void* user);

class CAudioPlayer {
public:
    virtual ~CAudioPlayer() = default;

    virtual bool init() = 0;
    // Final shutdown: stops playing and ends the threads.
    virtual void stop() = 0;
    virtual void play() = 0;
    // Stops playing; a later play goes on with the next playlist entry.
    virtual void pause() = 0;
    // The duration of a URL's audio in ms; 0 when it cannot be opened.
    virtual int getDuration(const CString& url) = 0;
    // The next tracks reopen the output device even when the format is unchanged.
    virtual void setForceReinit(bool force) = 0;
    virtual void setVolume(uint32_t level);
    virtual uint32_t getVolume();

    void addToPlaylist(const CString& url);
    void popPlaylist();
    void clearPlaylist();
    // A copy of the playlist, first entry first.
    std::vector<CString> playlist();

    // The entry's index among callbacks of its kind; -1 for a kind outside
    // 0..3 or a null function. Callbacks run on the player's thread with the
    // callback lock held: a callback must not add callbacks.
    int addCallback(int kind, CAudioPlayerCallback function, void* user);

protected:
    // Drops every callback of the kind with this function and user data.
    void removeCallback(int kind, CAudioPlayerCallback function, void* user);
    struct CallbackEntry {
        CAudioPlayerCallback function;
        void* user;
        int index;
    };

    void callCallbacks(int kind);
    void clearCallbacks();

    std::list<CallbackEntry> m_Callbacks[4];
    navcore::CMutex m_CallbackMutex;
    navcore::CMutex m_PlaylistMutex;
    CRefPtr<CAudioOutput> m_pOutput;
    std::list<CString> m_Playlist;  // first entry plays next
    std::atomic<bool> m_bForceReinit{false};
};

}  // namespace zozodi
