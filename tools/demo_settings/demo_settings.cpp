// demo-settings FOLDER MAP: gives the program folder FOLDER a settings.db
// whose remembered map is MAP (a path the program resolves against its
// folder), so that the first start opens it at once, and whose main
// settings row is stored with its defaults, so that the demo starts without
// the first-run wizard; a main settings row without a time zone gets the
// time-zone page's default choice, which the wizard would otherwise ask
// for. In an existing settings.db only a missing main
// settings row is added; everything else in it is the user's and stays.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/host/MapSettings.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo-settings FOLDER MAP\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::filesystem::path file = folder / "settings.db";
    const bool existed = std::filesystem::exists(file);
    platform::set_app_directory(folder.string());
    zozodi::CProfile profile;
    profile.Init(zozodi::CPath("settings.db"));
    zozodi::MainSettings main(profile);
    const bool wizardDone = main.existsInProfile();
    const bool zoneKnown = wizardDone && main.hasTimeZoneName();
    if (existed && wizardDone && zoneKnown) {
        std::printf("demo-settings: %s kept\n", file.c_str());
        return 0;
    }
    zozodi::MapSettingsList list(profile);
    if (!existed) {
        list.load();
        zozodi::MapSettings::setActive(list, zozodi::CString(argv[2]));
    }
    // What the end of a first run stores.
    if (!wizardDone) main.markAllChanged();
    if (!main.hasTimeZoneName()) {
        main.setTimeZoneOffset(14400);
        main.setTimeZoneName(zozodi::CString("(UTC+04:00) Samara, Dubai, Baku"));
    }
    const bool saved = profile.saveAll();
    if (saved) main.save();
    if (!saved || !main.existsInProfile()) {
        std::fprintf(stderr, "demo-settings: cannot write %s\n", file.c_str());
        return 1;
    }
    if (existed)
        std::printf("demo-settings: %s got the main settings row and a time zone\n", file.c_str());
    else
        std::printf("demo-settings: %s remembers %s\n", file.c_str(), argv[2]);
    return 0;
}
