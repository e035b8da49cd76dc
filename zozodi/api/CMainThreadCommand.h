#pragma once
// Commands that touch screens, frames or the custom-button bar do that part
// of their work on "MainThread": the request's worker posts it there and
// waits (mainThreadWaitMs at most for the main thread to take it up).
#include <atomic>
#include <functional>

#include "zozodi/api/CApiCommand.h"

namespace zozodi {

class CMainThreadCommand : public CApiCommand {
public:
    static constexpr uint32_t defaultMainThreadWaitMs = 5000;
    // Tests shorten it.
    static inline std::atomic<uint32_t> mainThreadWaitMs{defaultMainThreadWaitMs};

    // Runs the whole command on the main thread.
    bool execute(const Json::Value& args, Json::Value& result) override;

    // Runs `work` on the main thread; false with {"internalError",
    // "application not ready"} in result when the main thread does not run
    // or does not take the work up in time (then the work never runs).
    static bool runOnMainThread(Json::Value& result, const std::function<void()>& work);
    // The same for work on screens that need not exist: without a main thread
    // there is no screen, so the work does not run and the answer is true.
    static bool runOnMainThreadIfRunning(Json::Value& result, const std::function<void()>& work);

protected:
    virtual bool executeOnMainThread(const Json::Value& args, Json::Value& result) = 0;
};

}  // namespace zozodi
