/*
 * Plays spoken prompts through one process-wide player. Callers clear the playlist, which queues
 * the configured lead-in pause, then push prompt names (each resolved to a file under the
 * program's "audio" folder) and then play. Settings are kept under one mutex and copied into
 * locals before any call to the player or to a window. When a playback message is configured, play
 * posts the on message and the player's playlist-finished callback posts the off message. The
 * player is stopped at the program's orderly exit.
 */
#include "zozodi/device/CVoiceGuidance.h"

#include "platform/log.h"
#include "platform/window_message.h"
#include "zozodi/base/CDirIterator.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/device/DeviceServices.h"

namespace zozodi {

namespace {

CPath audio_folder() {
    CPath folder = getAppDirectory();
    folder.append("audio");
    return folder;
}

// The first folder in the "audio" folder that is not hidden serves as the voice set when no
// provider names one; with none, this is empty.
CString first_voice_folder() {
    for (CDirIterator it(audio_folder(), "", false, 0); it.valid(); it.next()) {
        if (it.isFolder() && !(it.entryKind() & find_kind_hidden)) return it.getFileName();
    }
    return CString();
}

}  // namespace

CVoiceGuidance& CVoiceGuidance::instance() {
    static CVoiceGuidance guidance;
    // The player's threads end with the program's orderly exit, so that
    // they do not hold up the wait for the program's threads.
    static const bool exitStepAdded = [] {
        addShutdownStep([] { guidance.shutdown(); });
        return true;
    }();
    (void)exitStepAdded;
    return guidance;
}

CVoiceGuidance::CVoiceGuidance() : m_DefaultVoiceFolder(first_voice_folder()) {
    m_pPlayer = CAudioPlayerW32::create();
    // Until a level is set, play() restores the level the device has now.
    if (m_pPlayer) m_Volume = static_cast<uint8_t>(m_pPlayer->getVolume() & 0xFF);
}

CVoiceGuidance::~CVoiceGuidance() { shutdown(); }

void CVoiceGuidance::shutdown() {
    if (m_pPlayer) m_pPlayer->stop();
}

void CVoiceGuidance::setPausePriorPlayback(int ms) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_PausePriorPlayback = ms;
}

void CVoiceGuidance::setRestoreVolumePriorPlayback(bool restore) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bRestoreVolume = restore;
}

void CVoiceGuidance::setReinitializeAudioOutput(bool reinit) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bReinitOutput = reinit;
    }
    // The player call is made outside the lock, as with every player call here.
    if (m_pPlayer) m_pPlayer->setForceReinit(reinit);
}

void CVoiceGuidance::setPlaybackMsg(const CString& windowTitle, uint32_t message, uint32_t wParamOn,
                                    uint32_t wParamOff, uint32_t lParamOn, uint32_t lParamOff) {
    bool addCallback;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bPostMessages = true;
        m_WindowTitle = windowTitle;
        m_Message = message;
        m_wParamOn = wParamOn;
        m_wParamOff = wParamOff;
        m_lParamOn = lParamOn;
        m_lParamOff = lParamOff;
        // Profiles are applied again and again; one off-message per spoken
        // message is what receivers expect.
        addCallback = !m_bCallbackAdded && m_pPlayer;
        if (addCallback) m_bCallbackAdded = true;
    }
    platform::log_printf("CVoiceGuidance::setPlaybackMsg(%s,%u,%u,%u,%u,%u)", windowTitle.c_str(), message, wParamOn,
                         wParamOff, lParamOn, lParamOff);
    if (addCallback) m_pPlayer->addCallback(audio_playlist_finished, &CVoiceGuidance::onPlaylistFinished, this);
}

void CVoiceGuidance::setPlaybackMsg(const CString& windowTitle, const CString& messageName, uint32_t wParamOn,
                                    uint32_t wParamOff, uint32_t lParamOn, uint32_t lParamOff) {
    platform::log_printf("CVoiceGuidance::setPlaybackMsg(%s,%s,%u,%u,%u,%u)", windowTitle.c_str(),
                         messageName.c_str(), wParamOn, wParamOff, lParamOn, lParamOff);
    // A registered message name is kept to at most 255 wide characters before it is turned into a
    // message number.
    std::u16string name = messageName.toWide();
    if (name.size() > 255) name.resize(255);
    uint32_t message = platform::register_window_message(CString(name.c_str()).c_str());
    setPlaybackMsg(windowTitle, message, wParamOn, wParamOff, lParamOn, lParamOff);
}

void CVoiceGuidance::setVolume(uint8_t level) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Volume = level;
    }
    // The byte is repeated into all four bytes of the volume: 0x80 becomes 0x80808080.
    if (m_pPlayer) m_pPlayer->setVolume(static_cast<uint32_t>(level) * 0x01010101u);
}

uint8_t CVoiceGuidance::getVolume() { return m_pPlayer ? static_cast<uint8_t>(m_pPlayer->getVolume() & 0xFF) : 0; }

void CVoiceGuidance::setVoiceSetProvider(std::function<CString()> provider) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_VoiceSetProvider = std::move(provider);
}

int CVoiceGuidance::length(const CString& prompt) {
    return m_pPlayer ? m_pPlayer->getDuration(getCorrectFilePath(prompt)) : 0;
}

void CVoiceGuidance::push(const CString& prompt) {
    if (m_pPlayer) m_pPlayer->addToPlaylist(getCorrectFilePath(prompt));
}

void CVoiceGuidance::push_pause(int ms) {
    if (!m_pPlayer) return;
    // One pause prompt is pushed per whole second: 2500 ms pushes two, and anything under 1000
    // pushes none.
    for (int i = 0; i < ms / 1000; ++i) {
        push(pause_prompt);
        platform::log_printf("CVoiceGuidance::pushPause( %d ) pushed", ms);
    }
}

void CVoiceGuidance::pop() {
    if (m_pPlayer) m_pPlayer->popPlaylist();
}

void CVoiceGuidance::clear() {
    if (!m_pPlayer) return;
    m_pPlayer->clearPlaylist();
    int pause;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        pause = m_PausePriorPlayback;
    }
    if (pause > 0) push_pause(pause);
}

void CVoiceGuidance::play() {
    if (!m_pPlayer) return;
    bool restore;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        restore = m_bRestoreVolume;
    }
    if (restore) {
        // A device at zero is first set to 255. Because setVolume stores the level too, 255 is
        // then the level restored below.
        if (getVolume() == 0) setVolume(255);
        uint8_t level;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            level = m_Volume;
        }
        setVolume(level);
        platform::log_printf("CVoiceGuidance::getVolume( %d )", getVolume());
    }
    // The on message is posted before playback starts; the off message comes from
    // onPlaylistFinished.
    doPaybackMsg(true);
    m_pPlayer->play();
}

void CVoiceGuidance::stop() {
    if (m_pPlayer) m_pPlayer->pause();
}

CString CVoiceGuidance::getCorrectFilePath(const CString& prompt) {
    CPath path = audio_folder();
    std::function<CString()> provider;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        provider = m_VoiceSetProvider;
    }
    CString voiceSet = provider ? provider() : CString();
    CPath chosen = path;
    if (!voiceSet.empty()) chosen.append(voiceSet);
    // A named voice set is used only if its folder exists; otherwise the default voice folder is
    // used, if there is one. Only the prompt's file name is kept, so folders in the prompt are
    // dropped.
    if (!voiceSet.empty() && is_directory(chosen))
        path = chosen;
    else if (!m_DefaultVoiceFolder.empty())
        path.append(m_DefaultVoiceFolder);
    path.append(CPath(prompt).getFileName());
    if (!file_exists(path))
        platform::log_printf("CVoiceGuidance::getCorrectFilePath(%s): target file %s doesn't exist", prompt.c_str(),
                             path.c_str());
    return CString("file:///") + path;
}

void CVoiceGuidance::doPaybackMsg(bool on) {
    std::string title;
    uint32_t message, wParam, lParam;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Nothing is posted until setPlaybackMsg has been called.
        if (!m_bPostMessages) return;
        title = CString(m_WindowTitle.c_str(), 256).c_str();
        message = m_Message;
        wParam = on ? m_wParamOn : m_wParamOff;
        lParam = on ? m_lParamOn : m_lParamOff;
    }
    bool posted = platform::post_window_message(title, message, wParam, static_cast<intptr_t>(lParam));
    platform::log_printf("CVoiceGuidance::doPaybackMsg(%u,%u,%u,%u) PostMessage returned %u", on ? 1u : 0u, message,
                         wParam, lParam, posted ? 1u : 0u);
    if (!posted)
        platform::log_printf(
            "CVoiceGuidance::doPaybackMsg(): the \"Audio\"/\"PostMsg\" setting has no receiver on this system (%s)",
            title.empty() ? "broadcast" : title.c_str());
}

// Registered once by setPlaybackMsg with this object as the user pointer, so every finished
// playlist posts the off message.
void CVoiceGuidance::onPlaylistFinished(int, void* user) { static_cast<CVoiceGuidance*>(user)->doPaybackMsg(false); }

}  // namespace zozodi
