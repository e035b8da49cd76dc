#pragma once
// The engine's version: four parts, shown as "%s.%s build %s (%s)" at
// start-up, in the About box and in the banner of every crash log. The
// first two are the project's version ("0.1" and "0" for 0.1.0).
#include "navcore/engine_string.h"

namespace navcore {

struct Version_parts {
    const char* major;
    const char* minor;
    const char* build;
    const char* platform;
};

const Version_parts& version_parts();

}  // namespace navcore

// "major.minor build B (platform)".
navcore::String navcore_version_text();
