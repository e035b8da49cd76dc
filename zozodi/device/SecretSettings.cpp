#include "zozodi/device/SecretSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/regular_file.h"

namespace zozodi {
namespace {

// A secret is a token or a "user:password"; anything this large is not one.
constexpr size_t maxSecretFileBytes = 64 * 1024;

std::string quoted(const char* key) { return std::string("\"") + key + "\""; }

// The file's text without its line end; false (reason set) when it cannot
// be read. Only a regular file is read, and no more than one byte beyond
// the limit: a folder, a FIFO without a writer or an endless device named
// here would otherwise end, hold or fill the start.
bool readSecretFile(const std::string& path, std::string& text, std::string& reason) {
    int error = 0;
    if (!platform::read_regular_file(path, text, maxSecretFileBytes, &error)) {
        reason = error == EFBIG ? "larger than 64 KiB" : platform::file_error_text(error);
        return false;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) {
        reason = "it is empty";
        return false;
    }
    return true;
}

}  // namespace

const std::vector<SecretSetting>& secret_settings() {
    static const std::vector<SecretSetting> settings = {
        {"server token", "server token file", "ZOZODI_SERVER_TOKEN"},
        {"Online credentials", "Online credentials file", "ZOZODI_ONLINE_CREDENTIALS"},
    };
    return settings;
}

void resolve_secret_settings(Json::Value& data, const std::string& folder, std::vector<std::string>& warnings) {
    if (!data.isObject() && !data.isNull()) return;
    for (const SecretSetting& secret : secret_settings()) {
        const char* fromEnvironment = std::getenv(secret.environment);
        if (fromEnvironment && *fromEnvironment) {
            data[secret.key] = fromEnvironment;
            continue;
        }
        // Read through the const accessor: looking must not add the member.
        const Json::Value& view = data;
        const Json::Value& file = view.isObject() ? view[secret.fileKey] : Json::Value::nullSingleton();
        if (!file.isString() || file.asString().empty()) continue;
        std::string path = file.asString();
        if (path[0] != '/' && !folder.empty()) path = folder + "/" + path;
        std::string text;
        std::string reason;
        if (!readSecretFile(path, text, reason)) {
            warnings.push_back(quoted(secret.fileKey) + " names " + path + ", which cannot be read (" + reason +
                               "); " + quoted(secret.key) + " is not taken from it");
            continue;
        }
        warn_readable_secret_file(path, secret.key, warnings);
        data[secret.key] = text;
    }
}

void warn_command_line_secrets(const Json::Value& commandLine, std::vector<std::string>& warnings) {
    if (!commandLine.isObject()) return;
    for (const SecretSetting& secret : secret_settings()) {
        if (!commandLine.isMember(secret.key)) continue;
        warnings.push_back(quoted(secret.key) +
                           " on the command line can be read by every local user while the program runs; put it "
                           "in a file of your own named by " +
                           quoted(secret.fileKey) + ", or in the environment variable " + secret.environment);
    }
}

void warn_readable_secret_file(const std::string& path, const char* key, std::vector<std::string>& warnings) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IRGRP | S_IROTH)) == 0) return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    warnings.push_back(path + " holds " + quoted(key) + " and other users can read it (mode " + mode +
                       "); make it private: chmod 600 " + path);
}

}  // namespace zozodi
