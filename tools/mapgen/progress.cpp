/*
 * Shows one named step at a time, either as a bar redrawn in place with a carriage return or as
 * one printed line per new tenth. shown_ holds the last value printed, so repeated updates with
 * the same value print nothing. done ends the step and clears step_, so the next update starts a
 * new step.
 */
#include "mapgen/progress.h"

#include <algorithm>
#include <unistd.h>

namespace mapgen {

Progress::Progress(FILE* out) : out_(out), terminal_(isatty(fileno(out)) != 0) {}

void Progress::update(const std::string& step, double fraction) {
    if (step != step_) {
        if (!step_.empty() && terminal_) fputc('\n', out_);
        step_ = step;
        shown_ = -1;
    }
    // The fraction is clamped and then truncated, so 0.999 shows 99% and only 1.0 (as done passes)
    // reaches 100%.
    const int percent = int(std::clamp(fraction, 0.0, 1.0) * 100);
    if (terminal_) {
        if (percent == shown_) return;
        shown_ = percent;
        // 57% fills 57 * 30 / 100 = 17 of the 30 cells.
        const int width = 30, filled = percent * width / 100;
        fprintf(out_, "\r%-28s [%s%s] %3d%%", step.c_str(), std::string(size_t(filled), '#').c_str(),
                std::string(size_t(width - filled), ' ').c_str(), percent);
    } else {
        // 53% and 59% are both tenth 5, so only the first of them prints a line.
        if (percent / 10 == shown_) return;
        shown_ = percent / 10;
        fprintf(out_, "mapgen: %s %d%%\n", step.c_str(), percent);
    }
    fflush(out_);
}

void Progress::done(const std::string& step) {
    update(step, 1.0);
    if (terminal_) fputc('\n', out_);
    step_.clear();
    fflush(out_);
}

}  // namespace mapgen
