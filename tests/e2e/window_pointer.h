#pragma once
// Taps into the program's window under a virtual X server, in window pixels
// or in millimetres of the program's screen (turned into pixels through
// "zozodi.api.app.getScreenDimensions"). The pointer itself is the tests'
// X pointer; this adds the scale read from the running program.
#include <gtest/gtest.h>

#include <string>

#include "support/remote_control_client.h"
#include "support/x_pointer.h"
#include "zozodi/graphics/CRectF.h"

namespace demotest {

// Why a window test cannot run here; empty when it can.
inline std::string windowTestMissing() { return navtest::XPointer::missing(); }

class WindowPointer {
public:
    // The window of that title; the program answers remote commands on `port`.
    // Pixels only: for screens shown before the remote control answers.
    explicit WindowPointer(std::string title) : m_Pointer(std::move(title)) {}
    WindowPointer(int port, std::string title) : m_Pointer(std::move(title)) {
        const Json::Value answer = navtest::callCommand(port, "zozodi.api.app.getScreenDimensions");
        const Json::Value& result = answer["result"];
        if (result["width"].asFloat() > 0 && result["height"].asFloat() > 0) {
            m_Pointer.setScale(result["width"].asDouble(), result["height"].asDouble(), result["pixelWidth"].asInt(),
                               result["pixelHeight"].asInt());
            m_Scaled = true;
        }
    }
    bool ready() const { return m_Scaled; }

    // A press and a release at a window pixel.
    bool tapPixel(int x, int y) const { return m_Pointer.tap(x, y); }
    // A tap at the centre of a rectangle in millimetres.
    bool tapCentre(const zozodi::CRectF& r) const {
        return m_Pointer.tapMm(r.x + r.width / 2.0, r.y + r.height / 2.0);
    }

private:
    mutable navtest::XPointer m_Pointer;
    bool m_Scaled = false;
};

}  // namespace demotest
