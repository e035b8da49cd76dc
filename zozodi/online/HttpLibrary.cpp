/*
 * Keeps libcurl's global initialisation and clean-up to once per process behind one mutex and a
 * four-state record. The state is idle until the first init, then ready or failed, and released
 * after clean-up. Init acts only from idle, so a failed start is never retried and a released
 * library is never set up again. Clean-up acts only from ready.
 */
#include "zozodi/online/HttpLibrary.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/log.h"

namespace zozodi {

namespace {

enum class State { idle, ready, failed, released };

// Function-local statics are built on first use, so the lock and state exist before any caller
// needs them.
std::mutex& stateLock() {
    static std::mutex lock;
    return lock;
}

State& state() {
    static State s = State::idle;
    return s;
}

}  // namespace

bool initHttpLibrary() {
    std::lock_guard<std::mutex> lock(stateLock());
    if (state() == State::idle) {
        // The default also prepares TLS, so that a service address given
        // with "https://" works; sockets need no start-up on Linux.
        const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
        state() = result == CURLE_OK ? State::ready : State::failed;
        if (result == CURLE_OK)
            platform::log_printf("HTTP client library ready (libcurl %s)", curl_version_info(CURLVERSION_NOW)->version);
        else
            platform::log_printf("HTTP client library failed to start: %s", curl_easy_strerror(result));
    }
    return state() == State::ready;
}

void cleanupHttpLibrary() {
    std::lock_guard<std::mutex> lock(stateLock());
    if (state() != State::ready) return;
    curl_global_cleanup();
    state() = State::released;
    platform::log_printf("HTTP client library released");
}

}  // namespace zozodi
