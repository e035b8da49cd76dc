#pragma once
// The search for a serial GPS receiver behind the serial receiver's page:
// the state that runs the port scanner for one try or a whole search and
// shows what it probes, and the panel that shows it.
//
// Every search gets a listener of its own, numbered, which keeps itself
// alive until the scanner has finished with it. The scanner's thread only
// posts: what is probed (a progress event) and how it ended (PortFound or
// PortNotFound); the page's thread keeps the copies the panel paints, and
// drops whatever a search it has given up on still delivers.
#include <cstdint>
#include <functional>
#include <memory>

#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/GenericDrawers.h"
#include "zozodi/location/CGPSPortScanner.h"

namespace zozodi {

class CPortScanProgressEvent;

// How the pages reach the serial ports: the scanner's own defaults, or the
// fake ports of a test (an empty setup goes back to the defaults).
using GpsScannerSetup = std::function<void(CGPSPortScanner&)>;
void set_gps_scanner_setup(GpsScannerSetup setup);
void apply_gps_scanner_setup(CGPSPortScanner& scanner);

// "zozodi.drawer.gpsscan": the panel shown during a search.
class CGPSScanDrawer : public CRoundedRectDrawer {
    ZOZODI_CLASS(CGPSScanDrawer)
public:
    CGPSScanDrawer();
    ~CGPSScanDrawer() override;
    CGPSScanDrawer(const CGPSScanDrawer&) = delete;
    CGPSScanDrawer& operator=(const CGPSScanDrawer&) = delete;

    void draw(const CRectF& rect, CGraphContext& gc) override;

    // 1 during a search, 0 during a single try.
    uint8_t scanning = 0;
    // The state's copy of the port probed; none until the first probe.
    const CString* portName = nullptr;
    // The rate probed; 0 until the first rate.
    int32_t baud = 0;

private:
    TextId m_PortLabel = nullptr;
    TextId m_BaudLabel = nullptr;
    TextId m_InSearch = nullptr;
    TextId m_Scanning = nullptr;
    TextId m_Wait = nullptr;
};

// "zozodi.state.frame.findgpsport"
class CFindGPSPortState : public CFrameState {
    ZOZODI_CLASS(CFindGPSPortState)
public:
    CFindGPSPortState();
    ~CFindGPSPortState() override;

    // PortTry starts one try, StartFindPort a search; other events nothing.
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    // The page takes no input while searching.
    bool onMouse(int32_t, CPointF) override { return false; }

    // The page is hidden: the running search stops at its next step and
    // posts nothing; a port it found is closed.
    void cancel();
    bool cancelled() const;
    // The number of the latest search (0 before the first).
    uint32_t searchNumber() const { return m_Number; }
    // A progress event of the latest search: the panel's copies follow it
    // and the frame is repainted. Older searches' progress is dropped.
    void takeProgress(const CPortScanProgressEvent& progress);

    const CString& portName() const { return m_PortName; }
    int32_t baud() const { return m_Baud; }
    CGPSPortScanner& scanner() { return m_Scanner; }

    class Search;

private:
    CGPSScanDrawer* drawer() const;

    CGPSPortScanner m_Scanner;
    std::shared_ptr<Search> m_Search;
    uint32_t m_Number = 0;
    CString m_PortName;
    int32_t m_Baud = 0;
};

}  // namespace zozodi
