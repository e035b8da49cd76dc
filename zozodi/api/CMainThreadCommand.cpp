/*
 * Runs a command's work on the main thread, waiting at most mainThreadWaitMs, and turns a failed
 * hand-off into an "application not ready" error in the result.
 */
#include "zozodi/api/CMainThreadCommand.h"

#include "zozodi/framework/MainThreadCall.h"

namespace zozodi {

bool CMainThreadCommand::execute(const Json::Value& args, Json::Value& result) {
    bool succeeded = false;
    // succeeded stays false unless the work actually ran; when the hand-off fails the error is
    // already in result.
    if (!runOnMainThread(result, [&] { succeeded = executeOnMainThread(args, result); })) return false;
    return succeeded;
}

namespace {

bool notReady(Json::Value& result) {
    // Drops anything the command had already written, so the answer carries only the error.
    result = Json::Value();
    CApiCommand::setError(result, "internalError", "application not ready");
    return false;
}

}  // namespace

bool CMainThreadCommand::runOnMainThread(Json::Value& result, const std::function<void()>& work) {
    if (run_on_main_thread(work, mainThreadWaitMs.load()) == MainThreadCallResult::done) return true;
    return notReady(result);
}

bool CMainThreadCommand::runOnMainThreadIfRunning(Json::Value& result, const std::function<void()>& work) {
    // Only a timeout is an error here; any other outcome than timedOut, including done, answers
    // true.
    if (run_on_main_thread(work, mainThreadWaitMs.load()) == MainThreadCallResult::timedOut) return notReady(result);
    return true;
}

}  // namespace zozodi
