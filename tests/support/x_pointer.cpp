#include "support/x_pointer.h"

#include <cmath>
#include <cstdlib>

#include "support/command_run.h"

namespace navtest {

namespace {

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

XPointer::XPointer(std::string title) : m_Title(std::move(title)) {}

std::string XPointer::missing() {
    if (!std::getenv("NAV_XVFB_TEST") || !std::getenv("DISPLAY")) return "no virtual X server (runs under xvfb-run)";
    if (run_command("command -v xdotool").status != 0) return "xdotool is not installed";
    return std::string();
}

bool XPointer::run(const std::string& actions) {
    // --sync waits until the window is mapped; every action is aimed at the
    // window found, so that the pixels are the window's own.
    const Command_run result =
        run_command("xdotool search --sync --onlyvisible --name " + quoted(m_Title) + " " + actions);
    m_Last = actions + ": " + result.out;
    return result.status == 0;
}

// Between a move and a button, a short wait: the program must have taken the
// motion before the button, or it reads the press at the pointer's previous
// place (seen on an idle machine, where both arrive in one batch).
constexpr const char* kSettle = " sleep 0.05";

bool XPointer::press(int x, int y) {
    return run("mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + kSettle +
               " mousedown --window %1 1");
}

bool XPointer::move(int x, int y) {
    return run("mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y));
}

bool XPointer::release(int x, int y) {
    return run("mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + kSettle +
               " mouseup --window %1 1");
}

bool XPointer::tap(int x, int y) {
    return run("mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + kSettle +
               " mousedown --window %1 1 mouseup --window %1 1");
}

bool XPointer::wheel(int clicks, int x, int y) {
    const std::string button = clicks >= 0 ? "4" : "5";
    return run("mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + kSettle + " click --window %1 --repeat " +
               std::to_string(std::abs(clicks)) + " " + button);
}

void XPointer::setScale(double widthMm, double heightMm, int pixelWidth, int pixelHeight) {
    m_ScaleX = widthMm > 0 ? pixelWidth / widthMm : 1;
    m_ScaleY = heightMm > 0 ? pixelHeight / heightMm : 1;
}

int XPointer::xOf(double mm) const { return int(std::floor(mm * m_ScaleX)); }
int XPointer::yOf(double mm) const { return int(std::floor(mm * m_ScaleY)); }

}  // namespace navtest
