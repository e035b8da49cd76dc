/*
 * Saves the program folder on construction, may point it elsewhere, and restores it on
 * destruction.
 */
#include "support/app_directory_guard.h"

#include "platform/paths.h"

namespace navtest {

AppDirectoryGuard::AppDirectoryGuard() : saved_(platform::app_directory()) {}

// Delegates first, so the old folder is saved before it is changed.
AppDirectoryGuard::AppDirectoryGuard(const std::string& folder) : AppDirectoryGuard() {
    platform::set_app_directory(folder);
}

AppDirectoryGuard::~AppDirectoryGuard() { platform::set_app_directory(saved_); }

}  // namespace navtest
