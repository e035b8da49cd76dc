#include "zozodi/api/CMainThreadCommand.h"

#include "zozodi/framework/MainThreadCall.h"

namespace zozodi {

bool CMainThreadCommand::execute(const Json::Value& args, Json::Value& result) {
    bool succeeded = false;
    if (!runOnMainThread(result, [&] { succeeded = executeOnMainThread(args, result); })) return false;
    return succeeded;
}

bool CMainThreadCommand::runOnMainThread(Json::Value& result, const std::function<void()>& work) {
    if (run_on_main_thread(work, mainThreadWaitMs) == MainThreadCallResult::done) return true;
    result = Json::Value();
    setError(result, "internalError", "application not ready");
    return false;
}

}  // namespace zozodi
