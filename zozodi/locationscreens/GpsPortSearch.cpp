/*
 * Runs one port try or a whole search for the page and shows its progress.
 * CFindGPSPortState::enter builds a fresh CGPSPortScanner, configured through a process-wide setup
 * hook, and gives it a numbered Search listener. The listener turns each probed port or rate into
 * a progress event, and the outcome into PortFound or PortNotFound, all posted to the root frame's
 * queue. The state copies progress into its own fields and points CGPSScanDrawer at them.
 * Cancelling sets the listener's atomic flag and drops the state's reference.
 */
#include "zozodi/locationscreens/GpsPortSearch.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/log.h"
#include "zozodi/device/CCommPortWin32.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/location/IGPSPortScanListener.h"
#include "zozodi/locationscreens/GpsPortEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CGPSScanDrawer, CRoundedRectDrawer, "zozodi.drawer.gpsscan")
ZOZODI_REGISTER_CLASS(CFindGPSPortState, CFrameState, "zozodi.state.frame.findgpsport")

namespace {

// Each probe waits this long for a sentence.
constexpr float kProbeSeconds = 5.0f;

std::mutex& setupLock() {
    static std::mutex lock;
    return lock;
}

GpsScannerSetup& scannerSetup() {
    static GpsScannerSetup setup;
    return setup;
}

void showCentred(CGraphContext& gc, const CString& text, float& size, const CRectF& panel, float baseline) {
    // size arrives by reference and is handed on to the fitting. If the fitting lowers it, the
    // next lines that draw reuses the lower size.
    const float width = shrink_font_to_width(gc, text, size, panel.width, 1.0f);
    gc.setTextPosition(panel.x + (panel.width - width) / 2, baseline);
    gc.showText(text.c_str(), text.byteSize() - 1);
}

void showAt(CGraphContext& gc, const CString& text, float x, float y) {
    gc.setTextPosition(x, y);
    gc.showText(text.c_str(), text.byteSize() - 1);
}

void showRightAligned(CGraphContext& gc, const CString& text, float right, float y) {
    showAt(gc, text, right - text_width(gc, text), y);
}

}  // namespace

void set_gps_scanner_setup(GpsScannerSetup setup) {
    std::lock_guard<std::mutex> guard(setupLock());
    scannerSetup() = std::move(setup);
}

void apply_gps_scanner_setup(CGPSPortScanner& scanner) {
    GpsScannerSetup setup;
    {
        std::lock_guard<std::mutex> guard(setupLock());
        // The hook is copied under the lock but called after the lock is released. A hook may
        // therefore call set_gps_scanner_setup itself without locking the non-recursive mutex
        // twice.
        setup = scannerSetup();
    }
    if (setup) setup(scanner);
}

// --- one search's listener

class CFindGPSPortState::Search : public IGPSPortScanListener {
public:
    Search(uint32_t number, CRefPtr<CRootFrame> root) : m_Number(number), m_Root(std::move(root)) {}

    // Keeps itself alive until the scanner has finished with it.
    static std::shared_ptr<Search> make(uint32_t number, CRefPtr<CRootFrame> root) {
        auto search = std::make_shared<Search>(number, std::move(root));
        // This self-reference is the cycle that keeps the listener alive after the state drops it.
        // onScanFinished breaks the cycle.
        search->m_Self = search;
        return search;
    }
    void cancel() { m_Cancelled = true; }

    bool onTryPort(const char* portName) override {
        if (m_Cancelled) return false;
        auto progress = new CPortScanProgressEvent();
        // The search number lets the page drop events of a search it gave up on. newPort true
        // tells takeProgress to reset the rate.
        progress->searchNumber = m_Number;
        progress->newPort = true;
        progress->portName = CString(portName ? portName : "");
        post(CRefPtr<CEvent>(progress));
        return true;
    }
    bool onTrySpeed(int baud) override {
        if (m_Cancelled) return false;
        auto progress = new CPortScanProgressEvent();
        progress->searchNumber = m_Number;
        progress->baud = baud;
        post(CRefPtr<CEvent>(progress));
        return true;
    }
    bool onPortFound(const char* portName, int baud, const std::shared_ptr<CCommPortWin32>& port) override {
        // Only records the find. The result event is posted from onScanFinished, once the scan is
        // over.
        m_FoundName = CString(portName ? portName : "");
        m_FoundBaud = baud;
        m_FoundPort = port;
        return true;
    }
    void onScanFinished() override {
        // The scanner's last call: this object may go when it returns.
        std::shared_ptr<Search> keep = std::move(m_Self);
        const bool found = m_FoundPort != nullptr;
        // The provider opens the port itself; a port found by a search that
        // was given up on meanwhile is closed as well, never handed on.
        if (m_FoundPort) {
            m_FoundPort->close();
            m_FoundPort.reset();
        }
        // A cancelled search posts nothing, even one that found a port, because the page no longer
        // waits for it.
        if (m_Cancelled) {
            platform::log_printf("CFindGPSPortState: search %u cancelled", m_Number);
        } else if (found) {
            platform::log_printf("CFindGPSPortState: search %u found %s at %d", m_Number, m_FoundName.c_str(),
                                 m_FoundBaud);
            // The event carries only the name and the rate. Its commPort stays empty, so its
            // destructor has nothing to close.
            post(CRefPtr<CEvent>(new CPortFoundEvent(m_FoundName.c_str(), m_FoundBaud, m_Number)));
        } else {
            platform::log_printf("CFindGPSPortState: search %u found no receiver", m_Number);
            post(CRefPtr<CEvent>(new CPortNotFoundEvent(m_Number)));
        }
    }
    void onScanError(int) override {}
    bool isScanCancelled() override { return m_Cancelled; }

private:
    void post(const CRefPtr<CEvent>& event) {
        if (m_Root) m_Root->queue().post(event);
    }

    const uint32_t m_Number;
    const CRefPtr<CRootFrame> m_Root;
    // Atomic because cancel() runs on the page's thread while the scanner's calls read the flag.
    std::atomic<bool> m_Cancelled{false};
    std::shared_ptr<Search> m_Self;
    // Written and read on the search's own thread only.
    CString m_FoundName;
    int m_FoundBaud = 0;
    std::shared_ptr<CCommPortWin32> m_FoundPort;
};

// --- the state

CFindGPSPortState::CFindGPSPortState() = default;

CFindGPSPortState::~CFindGPSPortState() { cancel(); }

CGPSScanDrawer* CFindGPSPortState::drawer() const { return queryAs<CGPSScanDrawer>(getStateDrawer().get()); }

void CFindGPSPortState::cancel() {
    // Only the state's reference goes. The listener lives on through m_Self until the scanner's
    // last call.
    if (m_Search) m_Search->cancel();
    m_Search.reset();
}

// Also true before the first search, and after a non-search event entered the state, so the
// machine's handle drops any result in those cases.
bool CFindGPSPortState::cancelled() const { return !m_Search; }

void CFindGPSPortState::enter(CRefPtr<CEvent>& event) {
    // Whatever an earlier search still delivers is of no use from now on.
    cancel();
    // Clearing the copies and the drawer's pointer makes the panel show no port or rate until the
    // new search reports one.
    m_PortName = CString();
    m_Baud = 0;
    CGPSScanDrawer* d = drawer();
    if (d) {
        d->portName = nullptr;
        d->baud = 0;
    }
    auto* attempt = event ? queryAs<CPortTryEvent>(event.get()) : nullptr;
    auto* search = event ? queryAs<CStartFindPortEvent>(event.get()) : nullptr;
    if (!attempt && !search) return;

    CRefPtr<CFrame> frame = getFrame();
    // Pre-increment makes the first search number 1, so 0 means none. A stale result carries an
    // earlier number than searchNumber().
    m_Search = Search::make(++m_Number, frame ? frame->getRoot() : CRefPtr<CRootFrame>());
    // A fresh scanner is built for each search and set up through the shared hook, so a test's
    // fake ports apply to it too.
    m_Scanner = CGPSPortScanner();
    apply_gps_scanner_setup(m_Scanner);
    m_Scanner.setListener(m_Search.get());
    if (attempt) {
        platform::log_printf("CFindGPSPortState: search %u tries %s at %d", m_Number, attempt->portName.c_str(),
                             attempt->baud);
        if (d) d->scanning = 0;
        m_Scanner.tryIt(attempt->portName, attempt->baud, kProbeSeconds, true);
    } else {
        platform::log_printf("CFindGPSPortState: search %u looks at %s at %s", m_Number,
                             search->hasPortName ? search->portName.c_str() : "every port",
                             search->baud ? std::to_string(search->baud).c_str() : "every rate");
        if (d) d->scanning = 1;
        m_Scanner.scan(true, search->hasPortName ? search->portName.c_str() : nullptr, search->baud, kProbeSeconds);
    }
    m_Scanner.setListener(nullptr);
}

void CFindGPSPortState::takeProgress(const CPortScanProgressEvent& progress) {
    // Events of an older search, or any event after cancel, are dropped. For example, progress
    // from search 2 arriving after search 3 began is ignored.
    if (!m_Search || progress.searchNumber != m_Number) return;
    if (progress.newPort) {
        m_PortName = progress.portName;
        // A new port starts without a rate, so the panel hides the rate until the first onTrySpeed
        // of that port.
        m_Baud = 0;
    } else {
        m_Baud = progress.baud;
    }
    if (CGPSScanDrawer* d = drawer()) {
        d->portName = &m_PortName;
        d->baud = m_Baud;
    }
    if (CRefPtr<CFrame> frame = getFrame()) request_redraw(frame->getRect());
}

// --- the panel

CGPSScanDrawer::CGPSScanDrawer() {
    make_text_id(m_PortLabel, "T_ID_PORT");
    make_text_id(m_BaudLabel, "T_ID_BAUD");
    make_text_id(m_InSearch, "T_ID_GPS_IN_SEARCH");
    make_text_id(m_Scanning, "T_ID_GPS_SCANNING");
    make_text_id(m_Wait, "T_ID_GPS_WAIT");
}

CGPSScanDrawer::~CGPSScanDrawer() {
    release_text_id(m_PortLabel);
    release_text_id(m_BaudLabel);
    release_text_id(m_InSearch);
    release_text_id(m_Scanning);
    release_text_id(m_Wait);
}

void CGPSScanDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // The panel is the middle third of the frame, 95% wide and grown by one unit on each side. For
    // example, a 400×300 frame at the origin gives x 9, y 99, width 382 and height 102.
    const CRectF panel{x + 0.025f * w - 1, y + h / 3 - 1, 0.95f * w + 2, h / 3 + 2};
    setRect(panel);
    setLineWidth(theme_line_width(true));
    setFillColor(theme_fill_color(false));
    setFrameColor(theme_text_color(false));
    CRoundedRectDrawer::draw(rect, gc);

    // One line is a third of the panel and the font is half a line: 34 and 17 for the example
    // above.
    const float line = panel.height / 3;
    float size = line / 2;
    setFill(gc, theme_text_color(false));
    // With the size unshrunk, the heading's baseline sits above the panel (90.5 in the example).
    // The scanning and wait lines sit below it, at 226.5 and 260.5.
    showCentred(gc, text_id_string(m_InSearch), size, panel, panel.y - line / 2 + size / 2);
    if (scanning) {
        const float below = panel.y + panel.height;
        showCentred(gc, text_id_string(m_Scanning), size, panel, below + line / 2 + size / 2);
        showCentred(gc, text_id_string(m_Wait), size, panel, below + line + line / 2 + size / 2);
    }

    if (!portName || portName->empty()) return;
    gc.setFontSize("Tahoma", 0.2f * panel.height);
    setFill(gc, theme_text_color(false));
    const float right = panel.x + panel.width - 10;
    // Labels start 10 units inside the left edge and values end 10 units inside the right edge.
    // The port and rate lines sit at 37.5% and 87.5% of the panel's height.
    const float portLine = panel.y + 0.375f * panel.height, baudLine = panel.y + 0.875f * panel.height;
    showAt(gc, text_id_string(m_PortLabel), panel.x + 10, portLine);
    showRightAligned(gc, *portName, right, portLine);
    showAt(gc, text_id_string(m_BaudLabel), panel.x + 10, baudLine);
    if (baud != 0) {
        char rate[16];
        std::snprintf(rate, sizeof rate, "%d", baud);
        showRightAligned(gc, CString(rate), right, baudLine);
    }
}

}  // namespace zozodi
