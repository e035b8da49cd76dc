#pragma once
// The screens and elements a remote client may open or switch, reached
// through "zozodi.api.app.showAppScreen" {"screenId"} and
// "zozodi.api.app.enableUIElement" {"elementId", "enable"}. None of them
// fails or writes into its result, except that a main thread which does not
// take up the work in time answers "application not ready".
//
// "enable" is true unless the arguments hold a boolean member "enable";
// members of other types count as true.
#include "zozodi/api/CApiCommand.h"

namespace zozodi {

// "search.input": enters the address search ("zozodi.root.address_search").
class CShowSearchInputScreenCommand : public CApiCommand {
    ZOZODI_CLASS(CShowSearchInputScreenCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "settings.main": enters the settings ("zozodi.root.settings.main").
class CShowMainSettingsScreenCommand : public CApiCommand {
    ZOZODI_CLASS(CShowMainSettingsScreenCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "main.buttons.menu": shows or hides the map screen's MENU button.
class CEnableMenuButtonCommand : public CApiCommand {
    ZOZODI_CLASS(CEnableMenuButtonCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "main.buttons.bookmarks": shows or hides the map screen's user-functions button.
class CEnableUserFunctionsButtonCommand : public CApiCommand {
    ZOZODI_CLASS(CEnableUserFunctionsButtonCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "main.contextMenu": switches the map screen's context menu on or off.
class CEnableContextMenuCommand : public CApiCommand {
    ZOZODI_CLASS(CEnableContextMenuCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "search.buttons.addBookmark": whether the address search's result screen
// offers its add-bookmark button.
class CEnableAddBookmarkButtonCommand : public CApiCommand {
    ZOZODI_CLASS(CEnableAddBookmarkButtonCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// The add-bookmark button switch: on at start, written by the remote
// control's workers and read by the main thread.
bool add_bookmark_button_enabled();
void set_add_bookmark_button_enabled(bool enabled);

}  // namespace zozodi
