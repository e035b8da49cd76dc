#pragma once
// The "zozodi.api.app" commands: through them a remote client uses the
// application as a part of its own user interface: waits for it to start,
// shows, hides or closes it, puts buttons on the map screen, opens screens,
// switches controls and learns the screen's size.
#include <atomic>

#include "zozodi/api/CMainThreadCommand.h"
#include "zozodi/api/IAppCommandHost.h"

namespace zozodi {

// "zozodi.api.app.waitUntilStarted": waits for the application's started
// signal, at most maxWaitMs: a waiting request holds one of the server's few
// request slots.
class CAppWaitUntilStartedCommand : public CApiCommand {
    ZOZODI_CLASS(CAppWaitUntilStartedCommand)
public:
    static constexpr uint32_t defaultMaxWaitMs = 120000;
    // Tests shorten it.
    static inline std::atomic<uint32_t> maxWaitMs{defaultMaxWaitMs};
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.app.show" {"show": bool, "delay": ms}: posts "zozodi.event.showapp".
class CAppShowCommand : public CApiCommand {
    ZOZODI_CLASS(CAppShowCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.app.close" {"delay": ms}: posts "zozodi.event.closeapp". A
// close at once in a program whose shell reports its closing save answers
// only once the settings are saved (at most maxSaveWaitMs), and answers
// "ioError" with the reason when they could not be: the program closes
// either way, but the client learns that the settings are not on disk.
class CAppCloseCommand : public CApiCommand {
    ZOZODI_CLASS(CAppCloseCommand)
public:
    static constexpr uint32_t maxSaveWaitMs = 20000;
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.app.addCustomButton" {"text", "buttonId", "insertBefore",
// "style"}: puts a button on the map screen's custom-button bar.
class CAppAddCustomButtonCommand : public CApiCommand {
    ZOZODI_CLASS(CAppAddCustomButtonCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
    // Reads the button from the arguments; false with the error in result.
    static bool readButton(const Json::Value& args, CCustomButtonDesc& button, Json::Value& result);
};

// "zozodi.api.app.removeCustomButton" {"buttonId"}.
class CAppRemoveCustomButtonCommand : public CApiCommand {
    ZOZODI_CLASS(CAppRemoveCustomButtonCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.app.showAppScreen" {"screenId", ...}: runs the command
// "zozodi.api.app.showAppScreen.<screenId>" with the same arguments.
class CAppShowAppScreenCommand : public CApiCommand {
    ZOZODI_CLASS(CAppShowAppScreenCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.app.enableUIElement" {"elementId", ...}: runs
// "zozodi.api.app.enableUIElement.<elementId>" with the same arguments.
class CAppEnableUIElementCommand : public CApiCommand {
    ZOZODI_CLASS(CAppEnableUIElementCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.app.getScreenDimensions": {"width", "height" (mm),
// "pixelWidth", "pixelHeight", "dpi"}.
class CAppGetScreenDimensionsCommand : public CApiCommand {
    ZOZODI_CLASS(CAppGetScreenDimensionsCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

}  // namespace zozodi
