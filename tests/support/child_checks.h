#pragma once
// Checks made inside a child process (a death test's statement): every
// failed check is printed on stderr, and the child's exit code is the
// number of failures.
#include <cstdio>
#include <string>
#include <unistd.h>

namespace navtest {

class ChildChecks {
public:
    void expect(bool ok, const std::string& what) {
        if (ok) return;
        std::fprintf(stderr, "check failed: %s\n", what.c_str());
        ++failures_;
    }
    [[noreturn]] void exit() {
        std::fflush(nullptr);
        _exit(failures_ < 100 ? failures_ : 100);
    }

private:
    int failures_ = 0;
};

}  // namespace navtest
