/*
 * Each call starts one self-deleting thread; no worker is kept or reused.
 */
#include "zozodi/base/CThreadPool.h"

#include "zozodi/base/CThread.h"

namespace zozodi {

bool CThreadPool::startWorker(CRunnable* runnable, int level) {
    return CThread::create(runnable, "CThreadPool worker", true, level, 0) != nullptr;
}

}  // namespace zozodi
