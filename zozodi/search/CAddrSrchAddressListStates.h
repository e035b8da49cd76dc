#pragma once
// The address lists of the search:
// - "zozodi.frame.state.addrsrch.found": the addresses of the object and
//   type chosen on the result pages, or the objects of a chosen category
//   nearest the position; a single address is chosen at once; the bar's
//   last cell switches the order between distance and name;
// - "zozodi.frame.state.addrsrch.result.nn_found": the keyword results'
//   objects by distance; its last cell returns to the keyword list.
// Choosing an address shows it on the map, or goes to the house numbers of
// a street when the address is a street with several matching houses.
//
// Each page fills its list on a worker of its own ("CAddrSrchAddressFound",
// "CAddrSrchNNKeywordFound") into a list no screen reads, while the page
// shows its busy panel; the page takes the list over on "MainThread" (it
// becomes the program's address list) only while current and only for its
// latest entry. An entry made while a fill runs gives one more fill, and
// the older one's list is dropped.
#include <cstdint>
#include <memory>
#include <mutex>

#include "navcore/store2/hier_search_record.h"
#include "navcore/store2/obj_id.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/search/KeyboardSettings.h"
#include "zozodi/search/ListScrollRepeat.h"
#include "zozodi/search/SearchWorker.h"

namespace zozodi {

class CAddrSrchAddressListDrawer;
class CAddressList;
class CEventQueue;
class CHierItemList;
class CObjectSearchResults;
class CAddrSrchShowOnMapEvent;
class CHousesOnMapEvent;
struct Hier_search_head;
struct Hier_search_item;

void fill_showonmap_event(CAddrSrchShowOnMapEvent& event, const Hier_search_item& item);
void fill_houses_on_map_event(CHousesOnMapEvent& event, const Hier_search_head& house);

// The worker's side: what to fill, and the list of its last fill.
class CAddressListWorker : public CSearchWorker {
public:
    enum Fill : int32_t { noFill = 0, addressesOf = 1, category = 2, objectText = 3 };
    struct Request {
        uint64_t serial = 0;
        Fill fill = noFill;
        navcore::obj_id object = navcore::invalid_obj_id;
        navcore::obj_id typeEntry = navcore::invalid_obj_id;
        navcore::Hier_search_record record;
        CString text;
    };
    struct Result {
        uint64_t serial = 0;
        std::unique_ptr<CAddressList> list;
    };

    CAddressListWorker(const char* threadName, std::shared_ptr<SearchWorkerMailbox> mailbox);
    ~CAddressListWorker() override;

    // "MainThread".
    void request(Request request);
    Result take(uint64_t serial);
    int steps() const { return m_Steps.load(); }
    void releaseCursors() override;

protected:
    void step() override;

private:
    std::shared_ptr<SearchWorkerMailbox> m_Mailbox;
    std::mutex m_Lock;
    Request m_Request;
    Result m_Result;
    std::atomic<int> m_Steps{0};
};

// What the two pages share; it has no class record of its own.
class CAddrSrchAddressListState : public CFrameState, public ISearchWorkerPage {
public:
    // What the page reads and writes; the done events go to `doneQueue`.
    struct Stores {
        CEventQueue* doneQueue = nullptr;
        CAddressList* addresses = nullptr;
        CObjectSearchResults* results = nullptr;
        CHierItemList* houses = nullptr;
    };

    ~CAddrSrchAddressListState() override;

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;
    bool redrawOnEnter() override { return false; }
    void onWorkerDone(uint64_t serial) override;

    CAddressListWorker& worker() { return *m_Worker; }
    // Shows `item` on the map, or its street's houses (the found page).
    virtual void choose(const Hier_search_item& item) = 0;

protected:
    CAddrSrchAddressListState(const char* threadName, Stores stores);
    CAddrSrchAddressListDrawer* drawer() const;
    // What an entry by `event` fills; noFill keeps the list.
    virtual CAddressListWorker::Request fillFor(CEvent* event) = 0;
    // The list is in: the sort cell and the objects flag of `fill`.
    virtual void labelList(CAddressListWorker::Fill fill) = 0;
    // A release on the bar's last cell.
    virtual void onSortCell() = 0;
    // Done with a fill (or with an entry that fills nothing).
    void finishFill(CAddressListWorker::Fill fill);
    void repaintListAndHeader() const;

    CAddressList& m_Addresses;
    CObjectSearchResults& m_Results;
    CHierItemList& m_Houses;

private:
    void pageUp();
    void pageDown();

    std::shared_ptr<SearchWorkerMailbox> m_Mailbox;
    CRefPtr<CAddressListWorker> m_Worker;
    uint64_t m_Serial = 0;
    CAddressListWorker::Fill m_PendingFill = CAddressListWorker::noFill;
    bool m_bCurrent = false;
    int32_t m_PressedPart = -1;
    CListScrollRepeat m_Scroll;
};

class CAddrSrchAddressFound : public CAddrSrchAddressListState {
    ZOZODI_CLASS(CAddrSrchAddressFound)
public:
    // Over the program's stores and main queue.
    CAddrSrchAddressFound();
    explicit CAddrSrchAddressFound(Stores stores);

    void choose(const Hier_search_item& item) override;
    const CSortModeSwitch& sortMode() const { return m_Sort; }

protected:
    CAddressListWorker::Request fillFor(CEvent* event) override;
    void labelList(CAddressListWorker::Fill fill) override;
    void onSortCell() override;

private:
    CSortModeSwitch m_Sort{CSortModeSwitch::byName};
};

class CAddrSrchNNKeywordFound : public CAddrSrchAddressListState {
    ZOZODI_CLASS(CAddrSrchNNKeywordFound)
public:
    CAddrSrchNNKeywordFound();
    explicit CAddrSrchNNKeywordFound(Stores stores);

    void choose(const Hier_search_item& item) override;

protected:
    CAddressListWorker::Request fillFor(CEvent* event) override;
    void labelList(CAddressListWorker::Fill fill) override;
    void onSortCell() override;
};

}  // namespace zozodi
