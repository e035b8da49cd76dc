#include "zozodi/device/InstalledResources.h"

#include <string>
#include <vector>

#include "platform/paths.h"

namespace zozodi {

// Each is what the build writes into its program folder (resources/
// CMakeLists.txt) and the program only reads. A resource the build adds
// goes here too, or a new program folder goes without it.
const char* const installedResourceNames[] = {
    "langres",   "strres.db", "rusres.db",     "engres.db",      "images",         "imgres.db",   "img",
    "fonts",     "audio",     "default.props", "default.tzinfo", "copyrights.txt", "license.txt", "*.routes",
    "default.layout", nullptr};

void use_installed_resources() {
    std::vector<std::string> names;
    for (const char* const* name = installedResourceNames; *name; ++name) names.emplace_back(*name);
    platform::set_installed_resources(platform::executable_directory(), std::move(names));
}

}  // namespace zozodi
