#pragma once
// The track service account, one row of "TrackSettings": login (text),
// password (text, stored sealed: SealedText.h), upload id (integer, no
// setter: the value stays what the database holds). A password stored in
// clear by an older program is used as it is and stored sealed at the next
// save; one that cannot be opened counts as no password.
#include <string>

#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"

namespace zozodi {

class TrackSettings : public CSettingsStruct {
public:
    TrackSettings();
    // `folder`: where "online.key" lives ("" = the program folder).
    explicit TrackSettings(CProfile& profile, std::string folder = {});
    const char* getName() const override { return "TrackSettings"; }

    static TrackSettings& instance();

    CString getLogin() { return m_Login.get(); }
    void setLogin(const CString& login) { m_Login.set(login); }
    CString getPassword();
    void setPassword(const CString& password);
    int getUploadId() { return m_UploadId.get(); }
    bool needsCredentials() { return getLogin().empty() || getPassword().empty(); }

private:
    std::string folder() const;

    std::string m_Folder;
    CStringField m_Login{this, CString()};
    CStringField m_Password{this, CString()};
    CIntField m_UploadId{this, 0};
};

}  // namespace zozodi
