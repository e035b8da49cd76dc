#pragma once
// "zozodi.frame.state.addrsrch.result.check": the searching page. Its
// request (the typed text, or a typed coordinate) is run on the worker
// "AddrSrchResCheckState", made with the page and living as long as it;
// the page shows the turning busy indicator meanwhile and then posts what
// the search found: the keyword results, a coordinate or nothing.
//
// The worker searches into a store of its own and fetches the first
// results there; the page takes that store over on "MainThread" (it
// becomes the program's object search) and only then posts "found", so
// that the keyword page never reads rows a worker is writing. A request
// made while a step runs gives one more step with the latest request; the
// outcome of an older one is dropped, as is any outcome that comes once the
// page has been left.
#include <cstdint>
#include <memory>
#include <mutex>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/search/SearchWorker.h"

namespace zozodi {

class CAddrSrchResultTextDrawer;
class CAddressList;
class CEventQueue;
class CObjectSearchResults;

// The worker's side: the request it runs and the outcome of its last step.
class CAddrSrchResCheckWorker : public CSearchWorker {
public:
    enum Action : int32_t { keyword = 0, coordinate = 1 };
    enum Outcome : int32_t { none = -1, found = 0, notFound = 1, coordinateFound = 2 };

    struct Result {
        uint64_t serial = 0;
        Outcome outcome = none;
        float lat = 0;
        float lon = 0;
        std::unique_ptr<CObjectSearchResults> results;  // a keyword search's, found
    };

    explicit CAddrSrchResCheckWorker(std::shared_ptr<SearchWorkerMailbox> mailbox);
    ~CAddrSrchResCheckWorker() override;

    // "MainThread": the request the next step runs, and a wake-up.
    void request(uint64_t serial, const CString& text, int32_t action);
    // "MainThread": the last step's result when it is that of `serial`
    // (taken once); otherwise one with serial 0.
    Result take(uint64_t serial);
    // Steps run so far.
    int steps() const { return m_Steps.load(); }
    void releaseCursors() override;

protected:
    void step() override;
    void logWaiting() override;
    void logExit() override;

private:
    void onKeyword(const CString& text, Result& result);
    void onCoordinate(const CString& text, Result& result);

    std::shared_ptr<SearchWorkerMailbox> m_Mailbox;
    std::mutex m_Lock;  // the request and the result
    uint64_t m_Serial = 0;
    CString m_Text;
    int32_t m_Action = keyword;
    Result m_Result;
    std::atomic<int> m_Steps{0};
};

class CAddrSrchResCheckState : public CFrameState, public ISearchWorkerPage {
    ZOZODI_CLASS(CAddrSrchResCheckState)
public:
    // The worker's done events go to the main queue.
    CAddrSrchResCheckState();
    // To `doneQueue`, which the caller dispatches (tests); the stores are
    // the given ones.
    CAddrSrchResCheckState(CEventQueue& doneQueue, CObjectSearchResults& results, CAddressList& addresses);
    // Stops and joins the worker.
    ~CAddrSrchResCheckState() override;

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>&) override {}
    bool redrawOnEnter() override { return true; }
    // "MainThread": the worker's step for `serial` has ended.
    void onWorkerDone(uint64_t serial) override;

    CAddrSrchResCheckWorker& worker() { return *m_Worker; }

private:
    CAddrSrchResultTextDrawer* drawer() const;

    CObjectSearchResults& m_Results;
    CAddressList& m_Addresses;
    std::shared_ptr<SearchWorkerMailbox> m_Mailbox;
    CRefPtr<CAddrSrchResCheckWorker> m_Worker;
    uint64_t m_Serial = 0;  // the latest request's
    bool m_bCurrent = false;
};

}  // namespace zozodi
