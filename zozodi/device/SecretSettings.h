#pragma once
// Where the secret settings ("server token", "Online credentials") may come
// from besides the device data: a file named by "<key> file" or an
// environment variable. A secret on the command line can be read by every
// local user in /proc/PID/cmdline for the whole run, one in a device file
// by whoever may read that file; a file of the user's own (mode 0600) or
// the environment (readable by the same user only) keep it private.
//
// The environment wins over the file, the file over the setting itself.
#include <string>
#include <vector>

#include <json/value.h>

namespace zozodi {

struct SecretSetting {
    const char* key;          // the setting, e.g. "server token"
    const char* fileKey;      // the setting that names its file
    const char* environment;  // the environment variable
};

// Every secret setting, with its file setting and environment variable.
const std::vector<SecretSetting>& secret_settings();

// Fills every secret setting of `data` (an object) from its environment
// variable when that is set and not empty, else from the file its "<key>
// file" names (relative names below `folder`), without the line end. A
// file that cannot be read, or that other users can read, adds a warning.
void resolve_secret_settings(Json::Value& data, const std::string& folder, std::vector<std::string>& warnings);

// A warning for every secret setting given on the command line.
void warn_command_line_secrets(const Json::Value& commandLine, std::vector<std::string>& warnings);

// A warning when `path`, a file holding the secret `key`, can be read by
// users other than its owner.
void warn_readable_secret_file(const std::string& path, const char* key, std::vector<std::string>& warnings);

}  // namespace zozodi
