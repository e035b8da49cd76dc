#pragma once
// The pointer of a test's X server, driven into one window by its title with
// xdotool: press, move, release, tap and wheel clicks at window pixels, and
// millimetres turned into those pixels from the window's size in both.
// Window tests under Xvfb use it to act as a finger on the screen would.
#include <string>

namespace navtest {

class XPointer {
public:
    // The window whose title is `title` (found when the first action runs;
    // the caller keeps its window pumping meanwhile).
    explicit XPointer(std::string title);

    // Empty when the pointer can be driven here; otherwise what is missing
    // (the virtual X server, xdotool), for GTEST_SKIP.
    static std::string missing();

    bool press(int x, int y);
    bool move(int x, int y);
    bool release(int x, int y);
    bool tap(int x, int y);
    // Wheel clicks: positive away from the user (button 4), negative
    // towards (button 5).
    bool wheel(int clicks, int x, int y);

    // Millimetres of the screen to the window's pixels: the screen is
    // `widthMm` x `heightMm` drawn over `pixelWidth` x `pixelHeight`
    // (as "zozodi.api.app.getScreenDimensions" answers them).
    void setScale(double widthMm, double heightMm, int pixelWidth, int pixelHeight);
    int xOf(double mm) const;
    int yOf(double mm) const;
    bool tapMm(double x, double y) { return tap(xOf(x), yOf(y)); }

    // The last xdotool command and what it printed, for failure messages.
    const std::string& lastOutput() const { return m_Last; }

private:
    bool run(const std::string& actions);

    std::string m_Title;
    std::string m_Last;
    double m_ScaleX = 1, m_ScaleY = 1;
};

}  // namespace navtest
