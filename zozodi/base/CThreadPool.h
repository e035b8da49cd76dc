#pragma once
// Self-deleting worker threads for short jobs.
#include "zozodi/base/CRunnable.h"

namespace zozodi {

class CThreadPool {
public:
    // Starts a self-deleting "CThreadPool worker" thread with the default
    // stack for the runnable; false (logged) when it could not be started.
    static bool startWorker(CRunnable* runnable, int level);
};

}  // namespace zozodi
