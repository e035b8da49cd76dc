#pragma once
// Taps into the program's window under a virtual X server: xdotool finds
// the window by its title and clicks at window pixels; millimetres of the
// program's screen become pixels through "zozodi.api.app.getScreenDimensions".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/command_run.h"
#include "support/remote_control_client.h"
#include "zozodi/graphics/CRectF.h"

namespace demotest {

// Why a window test cannot run here; empty when it can.
inline std::string windowTestMissing() {
    if (!std::getenv("NAV_XVFB_TEST")) return "runs under xvfb-run only";
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0) return "xdotool is not installed";
    return std::string();
}

class WindowPointer {
public:
    // The window of that title; the program answers remote commands on `port`.
    // Pixels only: for screens shown before the remote control answers.
    explicit WindowPointer(std::string title) : m_Title(std::move(title)) {}
    WindowPointer(int port, std::string title) : m_Title(std::move(title)) {
        const Json::Value answer = navtest::callCommand(port, "zozodi.api.app.getScreenDimensions");
        const Json::Value& result = answer["result"];
        if (result["width"].asFloat() > 0 && result["height"].asFloat() > 0) {
            m_PxPerMmX = result["pixelWidth"].asFloat() / result["width"].asFloat();
            m_PxPerMmY = result["pixelHeight"].asFloat() / result["height"].asFloat();
        }
    }
    bool ready() const { return m_PxPerMmX > 0 && m_PxPerMmY > 0; }

    // A press and a release at a window pixel.
    bool tapPixel(int x, int y) const {
        const std::string command = "xdotool search --sync --onlyvisible --name '" + m_Title +
                                    "' mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) +
                                    " sleep 0.05 click 1";
        return navtest::run_command(command).status == 0;
    }
    // A tap at the centre of a rectangle in millimetres.
    bool tapCentre(const zozodi::CRectF& r) const {
        return tapPixel(int(std::lround((r.x + r.width / 2) * m_PxPerMmX)),
                        int(std::lround((r.y + r.height / 2) * m_PxPerMmY)));
    }

private:
    std::string m_Title;
    float m_PxPerMmX = 0;
    float m_PxPerMmY = 0;
};

}  // namespace demotest
