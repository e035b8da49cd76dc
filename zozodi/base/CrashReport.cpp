/*
 * Writes crash logs and a user notice for fatal signals, uncaught exceptions and errors that
 * escape guarded threads. install_crash_handlers fills a static setup with the log folder and the
 * time offset. It installs a handler for five signals on an alternate stack, and a terminate
 * handler. The signal path builds its text in fixed Text buffers without allocating. report_error,
 * used by the terminate path and by run_thread_guarded, also logs, flushes the log sinks and may
 * show a message box. The callbacks for the box, final cleanup and damaged maps are stored
 * atomically.
 */
#include "zozodi/base/CrashReport.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>

#include "navcore/errors.h"
#include "navcore/version.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/log_sinks.h"
#include "platform/paths.h"
#include "zozodi/base/FileSystem.h"

namespace zozodi {

// Named in the corrupt-map message that run_thread_guarded reports.
const char* const map_download_url = "https://maps.example.org/download";

namespace {

constexpr const char* notice_lead = "The program has performed an illegal operation and will be shut down.";

// Fixed-size text built without allocation: usable in a signal handler.
struct Text {
    // Room for a path plus the text around it; add silently truncates once the buffer is full.
    char data[PATH_MAX + 256];
    size_t size = 0;

    Text& add(const char* s) {
        while (s && *s && size + 1 < sizeof data) data[size++] = *s++;
        data[size] = '\0';
        return *this;
    }
    Text& dec(int64_t v, int width = 0) {
        char digits[24];
        int n = 0;
        bool negative = v < 0;
        // Negating in unsigned arithmetic also handles the most negative value.
        uint64_t u = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        while (n < width) digits[n++] = '0';
        if (negative) add("-");
        char out[24];
        for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
        out[n] = '\0';
        return add(out);
    }
    Text& hex(uint64_t v, int width) {
        char out[20];
        int n = 0;
        char digits[17];
        do {
            // Digits come lowest first and are reversed below; hex(255, 8) gives "000000ff".
            digits[n++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v);
        while (n < width) digits[n++] = '0';
        for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
        out[n] = '\0';
        return add(out);
    }
};

struct Civil {
    int64_t year, month, day, hour, minute, second;
};

Civil civil_from_unix(int64_t t) {
    // Floor division: t = -1 gives days -1 and rest 86399, which ends as the last second of the
    // day before day 0.
    int64_t days = t / 86400, rest = t % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Counts in 400-year eras of years that begin in March, so a leap day is the last day of its
    // year. t = 0 traces to era 4, day of era 135080, year of era 369, day of year 306, month 1,
    // day 1 and year 1970.
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    // (m <= 2) moves January and February into the next calendar year, since the computed years
    // begin in March.
    return {yoe + era * 400 + (m <= 2), m, d, rest / 3600, rest / 60 % 60, rest % 60};
}

// Everything the signal handler needs, computed beforehand.
struct Crash_setup {
    // Filled beforehand, so the signal handler only reads plain bytes and allocates nothing.
    char folder_native[PATH_MAX] = {};
    char folder_device[PATH_MAX] = {};
    // Lets the signal handler turn UTC into local time without looking up the time zone.
    std::atomic<int64_t> local_offset_s{0};
    std::atomic<FatalMessageBox> message_box{nullptr};
    std::atomic<FatalCleanup> cleanup{nullptr};
    std::atomic<bool> prepared{false};
};

Crash_setup& setup() {
    // Never freed, so the setup stays usable by a handler that fires while the process exits.
    static Crash_setup* s = new Crash_setup;  // used until the process dies
    return *s;
}

void copy_bounded(char* out, size_t size, const std::string& s) {
    // Keeps at most size - 1 bytes, so the copy is always NUL-terminated; size must be at least 1.
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

void prepare_folder() {
    Crash_setup& s = setup();
    // The "debug" folder under the program folder, kept both as the program's own path and in
    // native form.
    CPath device = getAppDirectory();
    device.append(CString("debug"));
    copy_bounded(s.folder_device, sizeof s.folder_device, device.str());
    copy_bounded(s.folder_native, sizeof s.folder_native, native_path(device));
    // Taken for the current time; each later prepare_folder call, as report_error makes, takes it
    // again.
    s.local_offset_s.store(platform::local_offset_seconds(platform::unix_time_ms() / 1000));
    // Set last: the handler checks it before it reads the paths.
    s.prepared.store(true);
}

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        // An interrupted write is retried; any other error, or a write of zero bytes, drops the
        // rest.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Writes one crash-log entry; async-signal-safe. Fills the file name (in
// `name`) and the full device path (in `device_path`).
void write_entry(const char* reason, int64_t local_offset_s, Text& name, Text& device_path) {
    Crash_setup& s = setup();
    Civil t = civil_from_unix(platform::unix_time_ms() / 1000 + local_offset_s);
    // One file per minute: entries within the same minute are appended to the same file.
    name.add("crash_").dec(t.year, 4).add("-").dec(t.month, 2).add("-").dec(t.day, 2).add("_");
    name.dec(t.hour, 2).dec(t.minute, 2).add(".log");
    // The program's path form, with a backslash; the native path below uses "/".
    device_path.add(s.folder_device).add("\\").add(name.data);

    struct stat st;
    // Something that is not a folder is removed so mkdir can create one; mkdir failing because the
    // folder exists is ignored, and open shows whether the file can be written.
    if (stat(s.folder_native, &st) == 0 && !S_ISDIR(st.st_mode)) unlink(s.folder_native);
    mkdir(s.folder_native, 0755);
    Text file;
    file.add(s.folder_native).add("/").add(name.data);
    // Only the user may read it: a crash entry shows what the program held.
    int fd = open(file.data, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;  // only the file entry is lost

    const navcore::Version_parts& v = navcore::version_parts();
    Text head;
    head.add("****** ").dec(t.year, 4).add("-").dec(t.month, 2).add("-").dec(t.day, 2).add(" ");
    head.dec(t.hour, 2).add(":").dec(t.minute, 2).add(":").dec(t.second, 2).add(" ");
    head.add(v.major).add(".").add(v.minor).add(" build ").add(v.build).add(" (").add(v.platform).add(") ******\n\n");
    // The kernel thread id, written in hex padded to eight digits and in decimal.
    auto tid = static_cast<int64_t>(syscall(SYS_gettid));
    Text tail;
    tail.add(" (thread ").hex(static_cast<uint64_t>(tid), 8).add(" / ").dec(tid).add(")\n\n");
    write_all(fd, head.data, head.size);
    write_all(fd, "Technical information: ", 23);
    write_all(fd, reason, std::strlen(reason));  // whole, however long
    write_all(fd, tail.data, tail.size);
    close(fd);
}

const char* signal_description(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV, access violation";
    case SIGBUS: return "SIGBUS, bus error";
    case SIGFPE: return "SIGFPE, arithmetic error";
    case SIGILL: return "SIGILL, illegal instruction";
    case SIGABRT: return "SIGABRT, abort";
    default: return "fatal signal";
    }
}

// Set by the terminate path, which has written its entry before it aborts.
std::atomic<bool> terminate_reported{false};

void on_fatal_signal(int sig, siginfo_t* info, void* context) {
    int saved_errno = errno;
    // The terminate path already wrote its entry. SA_RESETHAND has restored the default action, so
    // raising again only ends the process.
    if (sig == SIGABRT && terminate_reported.load()) {
        errno = saved_errno;
        raise(sig);
        return;
    }
    uint64_t pc = 0;
    // Stays "accessing" without a context or off x86-64, where pc also stays 0.
    const char* access = "accessing";
#if defined(__x86_64__)
    if (context) {
        auto* uc = static_cast<ucontext_t*>(context);
        pc = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
        // Bit 1 of the page-fault error code: the access was a write.
        if (sig == SIGSEGV) access = (uc->uc_mcontext.gregs[REG_ERR] & 2) ? "writing" : "reading";
    }
#endif
    Text reason;
    reason.add("signal ").dec(sig).add(" (").add(signal_description(sig)).add(") at 0x").hex(pc, 8);
    reason.add(" while ").add(access).add(" address 0x");
    // With a null info the address prints as 00000000.
    reason.hex(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 8);

    Text name, device_path;
    // Without a prepared setup no file is written, and name stays empty in the notice.
    if (setup().prepared.load()) write_entry(reason.data, setup().local_offset_s.load(), name, device_path);
    Text notice;
    notice.add(notice_lead).add("\nReason: ").add(reason.data).add("\nCrash log was saved in ").add(name.data).add("\n\n");
    write_all(STDERR_FILENO, notice.data, notice.size);

    // SA_RESETHAND restored the default action: the fault ends the process.
    errno = saved_errno;
    raise(sig);
}

CString describe_current_exception() {
    // Null when no exception is being handled.
    std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return CString("std::terminate() called without an active exception");
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free below; on failure the mangled
    // name is used.
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    CString typeName(status == 0 && demangled ? demangled : type->name());
    std::free(demangled);
    CString whatText("<unavailable>");
    try {
        // Rethrowing is the only way to reach what(); an exception not derived from std::exception
        // keeps "<unavailable>".
        throw;
    } catch (const std::exception& e) {
        try {
            const char* w = e.what();
            // A throwing what() or string construction is swallowed, so the terminate path always
            // finishes its report.
            whatText = w ? CString(w) : CString("<null>");
        } catch (...) {
        }
    } catch (...) {
    }
    CString reason;
    reason.format("uncaught exception; %s, e.what(): %s", typeName.c_str(), whatText.c_str());
    return reason;
}

void run_fatal_cleanup() {
    if (FatalCleanup cleanup = setup().cleanup.load()) cleanup();
}

[[noreturn]] void on_terminate() {
    // Not silent: the message box shows when one is set.
    report_error(describe_current_exception(), false);
    run_fatal_cleanup();
    // Set after the report and cleanup, so the SIGABRT from abort() goes straight to the default
    // action.
    terminate_reported.store(true);
    std::abort();
}

// An alternate stack for the signal handler, so that a stack overflow can
// still be reported.
class Alt_stack {
public:
    Alt_stack() {
        size_ = 256 * 1024;
        void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        stack_t ss{};
        ss.ss_sp = p;
        ss.ss_size = size_;
        // The alternate stack applies to the calling thread only, and old_ keeps the previous
        // setting. On failure the memory is returned and memory_ stays null, so the destructor
        // does nothing.
        if (sigaltstack(&ss, &old_) != 0) {
            munmap(p, size_);
            return;
        }
        memory_ = p;
    }
    ~Alt_stack() {
        if (!memory_) return;
        // The previous stack is restored before unmapping, so the thread never points at freed
        // memory.
        sigaltstack(&old_, nullptr);
        munmap(memory_, size_);
    }
    Alt_stack(const Alt_stack&) = delete;
    Alt_stack& operator=(const Alt_stack&) = delete;

private:
    void* memory_ = nullptr;
    size_t size_ = 0;
    stack_t old_{};
};

}  // namespace

void report_error(const CString& reason, bool silent) {
    // Outside a signal handler the folder can follow the program folder, which
    // may have been set after the handlers went in.
    prepare_folder();
    // Computed for now here rather than read from the setup.
    int64_t offset = platform::local_offset_seconds(platform::unix_time_ms() / 1000);
    Text name, device_path;
    write_entry(reason.c_str(), offset, name, device_path);
    platform::log_printf("report_error(): %s; crash log saved in %s", reason.c_str(), device_path.data);
    platform::flush_log_sinks();
    // Plain stdio is allowed here, since this path does not run inside a signal handler.
    std::printf("%s\nReason: %s\nCrash log was saved in %s\n\n", notice_lead, reason.c_str(), name.data);
    std::fflush(stdout);
    // Silent reports stop after the log and stdout.
    if (silent) return;
    FatalMessageBox box = setup().message_box.load();
    if (!box) return;
    CString text;
    text.format("%s\n\nReason: %s\n\nCrash log was saved in %s", notice_lead, reason.c_str(), device_path.data);
    // The box holds at most 4095 UTF-16 units; the log kept the whole text.
    std::u16string wide(4096, u'\0');
    // toWide writes only whole characters and adds its terminator only when a unit is left. The
    // last unit, already zero, ends any text that fills all 4095 units.
    text.toWide(wide.data(), 4095);
    // Converted back to UTF-8, so the box gets the cut text in narrow form.
    box("Fatal error", CString(wide.c_str()).c_str());
}

void install_crash_handlers() {
    prepare_folder();
    // Allocated once and never freed, so the installing thread keeps its alternate stack; guarded
    // threads set up their own.
    static Alt_stack* main_stack = new Alt_stack;  // kept for the whole run
    (void)main_stack;
    struct sigaction sa{};
    sa.sa_sigaction = on_fatal_signal;
    // SA_ONSTACK runs the handler on the alternate stack; SA_RESETHAND restores the default
    // action, so the handler's raise ends the process.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    // SIGABRT too: libraries (the Lisp run time among them) end on fatal
    // internal errors with abort().
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
    std::set_terminate(on_terminate);
}

// Stored atomically, so the report paths may read it from any thread.
void set_fatal_message_box(FatalMessageBox presenter) { setup().message_box.store(presenter); }

void set_fatal_cleanup(FatalCleanup cleanup) { setup().cleanup.store(cleanup); }

namespace {
std::atomic<DamagedMapHandler> g_damagedMapHandler{nullptr};
}

void set_damaged_map_handler(DamagedMapHandler handler) { g_damagedMapHandler.store(handler); }

bool report_damaged_map(const navcore::E_store_db_error& error) {
    const DamagedMapHandler handler = g_damagedMapHandler.load();
    // False tells the caller that no handler took the error.
    if (!handler) return false;
    handler(error);
    return true;
}

int run_thread_guarded(const std::function<int()>& body) {
    // Each guarded thread gets its own alternate stack, removed when body returns or throws out.
    Alt_stack stack;
    try {
        return body();
    } catch (const navcore::E_store_db_error& e) {
        if (report_damaged_map(e)) return -1;
        CString text;
        text.format("Map database %s is corrupt (%s); please re-download from %s", e.db_path().c_str(),
                    e.reason().c_str(), map_download_url);
        report_error(text, false);
        run_fatal_cleanup();
        std::_Exit(-1);
    } catch (const std::exception& e) {
        // Reported with the message box, but only this thread ends.
        report_error(CString(e.what()), false);
        return -1;
    }
}

}  // namespace zozodi
