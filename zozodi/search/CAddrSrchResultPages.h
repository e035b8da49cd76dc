#pragma once
// The pages of what a name search found, before a list of addresses:
// - "zozodi.frame.state.addrsrch.result.found": the keyword results, three
//   to a page; a tap chooses one, and a single plain object result is
//   chosen at once; By distance lists their objects nearest first;
// - "zozodi.frame.state.addrsrch.select_object": the chosen result: a
//   category goes on to its objects, an object of one type to its
//   addresses, an object of several types shows the grid of its types;
// - "zozodi.frame.state.addrsrch.result.notfound": the query and the
//   not-found message; any tap returns to the query page.
// Back passes through a page that was skipped on the way in.
//
// "MainThread" only.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/search/ListScrollRepeat.h"

namespace zozodi {

class CAddrSrchKeywordListDrawer;
class CAddrSrchNotFoundDrawer;
class CAddrSrchSelectObjectDrawer;
class CObjectSearchResults;
struct Object_search_group;

// The area of the keyword list page under a point: scroll up, scroll down,
// list, title strip or bar, the first that holds it; -1 for none.
int32_t toolbar_hit_test(const CAddrSrchKeywordListDrawer& drawer, CPointF point);
// The area of the type grid page: scroll up, scroll down, grid, bar or
// title strip; -1 for none.
int32_t five_area_hit_test(const CAddrSrchSelectObjectDrawer& drawer, CPointF point);
// Where type `index` lies on the grid's page.
CRectF cell_rect(const CAddrSrchSelectObjectDrawer& drawer, int32_t index);

// Whether the keyword results are one plain object name, which the keyword
// page chooses by itself.
bool single_plain_object(CObjectSearchResults& results);

class CAddrSrchResFoundState : public CFrameState {
    ZOZODI_CLASS(CAddrSrchResFoundState)
public:
    // Over the program's object search.
    CAddrSrchResFoundState();
    explicit CAddrSrchResFoundState(CObjectSearchResults& results);

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;
    bool redrawOnEnter() override { return false; }

private:
    CAddrSrchKeywordListDrawer* drawer() const;
    void pageUp();
    void pageDown();
    void repaintList() const;

    CObjectSearchResults& m_Results;
    int32_t m_PressedPart = -1;
    CListScrollRepeat m_Scroll;
};

class CAddrSrchSelectObjectState : public CFrameState {
    ZOZODI_CLASS(CAddrSrchSelectObjectState)
public:
    CAddrSrchSelectObjectState();
    explicit CAddrSrchSelectObjectState(CObjectSearchResults& results);

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;
    bool redrawOnEnter() override { return false; }

    int32_t resultIndex() const { return m_ResultIndex; }

private:
    CAddrSrchSelectObjectDrawer* drawer() const;
    // Posts the addresses of `result` within type entry `entry`.
    void postAddressesOf(const Object_search_group& result, size_t entry);

    CObjectSearchResults& m_Results;
    int32_t m_PressedPart = -1;
    int32_t m_ResultIndex = 0;
};

class CAddrSrchResNotFoundState : public CFrameState {
    ZOZODI_CLASS(CAddrSrchResNotFoundState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;

private:
    CAddrSrchNotFoundDrawer* drawer() const;
    int32_t m_PressedPart = -1;
};

}  // namespace zozodi
