#pragma once
// The Lisp thread of a test program: the run time is started on the main
// thread (as the program does) and every call into Lisp runs on one thread
// of its own with the stack Lisp needs, which boots the run time on first
// use. Tests hand it work with run(); exceptions come back to the caller.
#include <condition_variable>
#include <cstdio>
#include <unistd.h>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navcore/ecl.h"
#include "navcore/lisp_runtime.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "support/child_checks.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace navtest {

// ThreadSanitizer defers signals, and the collector's stop-the-world signals
// then get lost now and again ("Signals delivery fails constantly"; a
// program of a few lines using only ECL shows it): Lisp tests are skipped
// there instead of failing at random.
#if defined(__SANITIZE_THREAD__)
constexpr bool lisp_tests_skipped = true;
#else
constexpr bool lisp_tests_skipped = false;
#endif

class SkipLispUnderThreadSanitizer : public testing::Environment {
public:
    void SetUp() override {
        if (lisp_tests_skipped) GTEST_SKIP() << "the collector's signals get lost under ThreadSanitizer";
    }
};

inline const bool skip_lisp_environment_added =
    (testing::AddGlobalTestEnvironment(new SkipLispUnderThreadSanitizer), true);

class LispThread {
public:
    // The process's Lisp thread; the first call (on the main thread) starts
    // the run time.
    static LispThread& instance() {
        static LispThread* thread = new LispThread;  // lives until the process ends
        return *thread;
    }

    // Runs `work` on the Lisp thread and waits for it.
    void run(const std::function<void()>& work) {
        std::unique_lock<std::mutex> lock(mutex_);
        work_ = &work;
        failure_ = nullptr;
        ++posted_;
        wake_.notify_all();
        done_.wait(lock, [&] { return finished_ == posted_; });
        work_ = nullptr;
        if (failure_) std::rethrow_exception(failure_);
    }

    // Runs `work` and gives its result.
    template <class T>
    T get(const std::function<T()>& work) {
        T result{};
        run([&] { result = work(); });
        return result;
    }

    long thread_id() const { return thread_id_; }
    // The lines logged while the thread booted the run time.
    const std::vector<std::string>& boot_log() const { return boot_log_; }
    // The program folder the run time was booted with (its name holds a
    // space and a double quote).
    const std::filesystem::path& program_folder() const { return program_folder_; }

private:
    LispThread() {
        static TempDir folder;  // the run time refers to it until the process ends
        program_folder_ = folder.path() / "lisp \"app";
        std::filesystem::create_directories(program_folder_);
        platform::set_app_directory(program_folder_.string());
        navcore::start_lisp_runtime();
        platform::thread_create(&LispThread::body, this, "lisp", navcore::lisp_thread_stack_size, false);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [&] { return thread_id_ != 0; });
        }
        LogCapture capture;
        run([] {});
        boot_log_ = capture.lines();
    }

    static int body(void* arg) {
        auto* self = static_cast<LispThread*>(arg);
        std::unique_lock<std::mutex> lock(self->mutex_);
        self->thread_id_ = platform::current_thread_id();
        self->done_.notify_all();
        for (;;) {
            self->wake_.wait(lock, [&] { return self->posted_ != self->finished_; });
            const std::function<void()>* work = self->work_;
            lock.unlock();
            std::exception_ptr failure;
            try {
                navcore::Ecl::instance().ensure_booted(0);
                (*work)();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            self->failure_ = failure;
            ++self->finished_;
            self->done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* work_ = nullptr;
    std::exception_ptr failure_;
    long posted_ = 0;
    long finished_ = 0;
    long thread_id_ = 0;
    std::vector<std::string> boot_log_;
    std::filesystem::path program_folder_;
};

// Runs `work` on a new thread with the stack Lisp needs and waits for it
// (for tests that need a thread of their own, in a process of their own).
inline void run_on_new_thread(const std::function<void()>& work) {
    struct Call {
        const std::function<void()>* work;
        static int body(void* arg) {
            (*static_cast<Call*>(arg)->work)();
            return 0;
        }
    } call{&work};
    platform::Handle thread =
        platform::thread_create(&Call::body, &call, "lisp-test", navcore::lisp_thread_stack_size, false);
    platform::wait_forever(thread);
    platform::close_handle(thread);
}

// The printed form of an evaluation's value.
inline std::string eval_to_string(const char* form) {
    navcore::Ecl& ecl = navcore::Ecl::instance();
    return std::string(ecl.princ_to_string(ecl.eval(form)).c_str());
}

}  // namespace navtest
