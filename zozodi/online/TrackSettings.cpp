/*
 * Keeps the track account in the profile's "TrackSettings" row. The password is sealed with the
 * key in the settings' folder. getPassword opens the stored value, or seals a value found in clear
 * and returns it as it is. setPassword stores only a sealed value or nothing.
 */
#include "zozodi/online/TrackSettings.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/online/SealedText.h"

namespace zozodi {

// Uses the profile singleton and the program folder.
TrackSettings::TrackSettings() : TrackSettings(CProfile::instance()) {}

TrackSettings::TrackSettings(CProfile& profile, std::string folder)
    : CSettingsStruct(profile), m_Folder(std::move(folder)) {}

TrackSettings& TrackSettings::instance() {
    static TrackSettings settings;
    return settings;
}

// An empty folder is resolved to the program folder on each call.
std::string TrackSettings::folder() const { return m_Folder.empty() ? platform::app_directory() : m_Folder; }

CString TrackSettings::getPassword() {
    const std::string stored = m_Password.get().str();
    // No stored password means no key file is read or made.
    if (stored.empty()) return CString();
    if (!isSealedText(stored)) {
        // A clear password of an older settings.db: sealed from now on.
        if (auto sealed = sealText(folder(), stored)) m_Password.set(CString::fromBytes(*sealed));
        // The clear value is returned even when sealing failed; in that case it stays stored in
        // clear.
        return CString::fromBytes(stored);
    }
    if (auto clear = openSealedText(folder(), stored)) return CString::fromBytes(*clear);
    // A value that cannot be opened counts as no password, so needsCredentials becomes true.
    return CString();
}

void TrackSettings::setPassword(const CString& password) {
    // An empty password clears the stored value without touching the key.
    if (password.empty()) {
        m_Password.set(CString());
        return;
    }
    if (auto sealed = sealText(folder(), password.str())) {
        m_Password.set(CString::fromBytes(*sealed));
    } else {
        // Never in clear on disk: without a key the account is not kept.
        platform::log_printf("TrackSettings: cannot make online.key; the password is not stored");
        m_Password.set(CString());
    }
}

}  // namespace zozodi
