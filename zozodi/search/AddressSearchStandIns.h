#pragma once
// Placeholders for the address-search pages whose screens are not built
// yet: each logs what the machine does to it, paints nothing, and leaves
// the search on the device's Back key, so that a user who reaches one is
// never stranded there. They are made directly by the machine, never by
// name.
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CAddrSrchStandInState : public CFrameState {
public:
    explicit CAddrSrchStandInState(const char* page) : m_Page(page) {}

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onKey(int32_t action, int32_t kind, int32_t code) override;

    const char* page() const { return m_Page; }

private:
    const char* m_Page;
};

class CAddrSrchStandInDrawer : public CDrawer {
public:
    void draw(const CRectF&, CGraphContext&) override {}
};

}  // namespace zozodi
