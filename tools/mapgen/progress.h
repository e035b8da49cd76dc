#pragma once
// Progress of a long run: a bar redrawn in place on a terminal, plain lines
// (one per tenth) otherwise, so that logs of unattended runs stay short.
#include <cstdio>
#include <string>

namespace mapgen {

class Progress {
public:
    explicit Progress(FILE* out);
    // fraction in 0..1 of the named step.
    void update(const std::string& step, double fraction);
    void done(const std::string& step);

private:
    FILE* out_;
    bool terminal_;
    std::string step_;
    int shown_ = -1;  // percent (terminal) or tenth (lines) last shown
};

}  // namespace mapgen
