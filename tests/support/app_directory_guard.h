#pragma once
// Points the program folder (platform::app_directory) at a test's folder
// for the guard's life and back to what it was when the guard goes, also
// when the test ends early on a failed assertion. A fixture holds it as a
// member declared after its temporary folder, so the folder is restored
// before that one is removed; a fixture whose SetUp runs again in a test
// does not lose the folder to restore.
#include <string>

namespace navtest {

class AppDirectoryGuard {
public:
    // Only remembers the program folder: the test points it elsewhere.
    AppDirectoryGuard();
    explicit AppDirectoryGuard(const std::string& folder);
    ~AppDirectoryGuard();
    AppDirectoryGuard(const AppDirectoryGuard&) = delete;
    AppDirectoryGuard& operator=(const AppDirectoryGuard&) = delete;

    // The folder restored at the end.
    const std::string& saved() const { return saved_; }

private:
    std::string saved_;
};

}  // namespace navtest
