#pragma once
// CGPSDataReader: the body of the thread "GPSdataReader". It pumps its
// reader into its parser until its owner clears the running flag or the
// reader reports the end (-1), and hands every record the parser reports
// to its listeners (the provider among them).
//
// Stopping: requestStop() (any thread) clears the flag, interrupts the
// pause and wakes a read in progress; the owner then waits until run() has
// finished before it closes the reader, so that no read ever runs on a
// closed reader and no old thread feeds a parser that a new one feeds too.
// run() gives up the parser's listener slot before it reports finishing;
// after that the thread touches nothing the owner uses.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/location/CNMEAData.h"
#include "zozodi/location/CNMEAparser.h"
#include "zozodi/location/CReaderPause.h"
#include "zozodi/location/INMEAListener.h"
#include "zozodi/location/INMEAReader.h"

namespace zozodi {

class CGPSDataReader : public CRunnable, public INMEAListener {
public:
    static constexpr const char* thread_name = "GPSdataReader";
    // Every third read that brings nothing is followed by this pause.
    static constexpr uint32_t empty_read_pause_ms = 500;
    static constexpr int empty_reads_per_pause = 3;

    explicit CGPSDataReader(CReaderPause::Hook pauseHook = {});
    ~CGPSDataReader() override;

    // Set up before the thread starts. The parser: leaves the previous
    // parser's listener slot and takes the new one's (null: just leaves).
    void setParser(const CRefPtr<CNMEAparser>& parser);
    // The reader waits on this thread's pause from now on.
    void setReader(const CRefPtr<INMEAReader>& reader);
    // An owned listener is deleted with this object.
    void addListener(INMEAListener* listener, bool owned);

    int run() override;
    // Any thread: ends the loop soon, waking a wait or read in progress.
    void requestStop() override;

    // From markRunning() or the start of run() until run() ends or a stop
    // is asked for.
    bool isRunning() const {
        return m_Running.load(std::memory_order_acquire) && !m_Stop.load(std::memory_order_acquire);
    }
    // The owner marks the object running before it starts the thread, so
    // that a second start at once sees it running.
    void markRunning() { m_Running.store(true, std::memory_order_release); }
    void clearRunning() { m_Stop.store(true, std::memory_order_release); }
    // True on the thread that runs this object (a listener stopping its
    // own provider must not wait for itself).
    bool isReaderThread() const;

    // Returns once run() has finished (at once when it has, or when it
    // never ran: markRunning() not called).
    void waitUntilFinished();

    // The last record heard, copied under the lock.
    CNMEAData lastRecord() const;

    void onNMEAData(const CNMEAData& data) override;

    struct ListenerNode;

private:

    CRefPtr<CNMEAparser> m_Parser;
    CRefPtr<INMEAReader> m_Reader;
    CRefPtr<CReaderPause> m_Pause;
    CNMEAData m_Last;
    // Re-entrant: a listener may ask for lastRecord() during its call.
    mutable std::recursive_mutex m_Lock;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_Stop{false};
    std::atomic<std::thread::id> m_ThreadId{};
    std::mutex m_FinishLock;
    std::condition_variable m_FinishWake;
    bool m_Finished = false;
    ListenerNode* m_Listeners = nullptr;
    ListenerNode* m_Tail = nullptr;
};

}  // namespace zozodi
