/*
 * Holds the one application object in a process-wide holder behind a mutex, builds it by class
 * key, installs it on the main event queue and runs the screens: a map of root frames by class,
 * the current root and a stack of suspended roots. Root changes arrive as change-root events in
 * handle() and go through changeRoot, enterRoot, leaveRoot or unwindRoot. These post activate,
 * deactivate, suspend and resume events into the roots' own queues and dispatch them. Repaint
 * requests from any thread pass through a redraw sink that is never destroyed to the main thread
 * proc. The screen resolution can be read, set directly or derived from a diagonal, and the window
 * can be saved as a BMP file.
 */
#include "zozodi/framework/CBaseApp.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "navcore/global_object.h"
#include "platform/log.h"
#include "platform/window.h"
#include "zozodi/base/CDateTime.h"
#include "zozodi/base/CFileWinCE.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CFSM.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CImgResMgr.h"
#include "zozodi/framework/CInputEvents.h"
#include "zozodi/framework/CMainThreadProc.h"
#include "zozodi/framework/CPluginMgr.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/ShellState.h"

namespace zozodi {

ZOZODI_REGISTER_ABSTRACT_CLASS(CBaseApp, CEventHandler, "zozodi.eventhandler.baseapp")

namespace {

// Screenshots of one second at one place get numbers up to this one.
constexpr int kMaxScreenshotNumber = 999;

// The application holder.
std::mutex& holderLock() {
    // A function-local static exists on first use, so the lock is there even for callers that run
    // during static initialisation.
    static std::mutex lock;
    return lock;
}
CRefPtr<CBaseApp>& holder() {
    // The reference lives in a named global object; global_object_value below is what reports its
    // state.
    static navcore::Global_object<CRefPtr<CBaseApp>> app("app.reference");
    return *app;
}
// Made before main, as every global object of the program.
[[maybe_unused]] const bool s_holderMade = (holder(), true);

// Frames ask for repaints through the redraw sink; the application object's
// redraw entry is that sink. It is made once and never destroyed, so a
// thread that asks late during exit still finds it.
class AppRedrawSink : public CRedrawSink {
public:
    void setNeedsDisplay(const CRectF& rect) override { CBaseApp::SetNeedsDisplay(rect); }
    void setNeedsDisplay() override { CBaseApp::SetNeedsDisplay(); }
};
CRedrawSink* appRedrawSink() {
    static CRedrawSink* sink = new AppRedrawSink();
    return sink;
}
// Connects the sink at static initialisation; Create connects the same sink again, so the second
// call changes nothing.
[[maybe_unused]] const bool s_redrawSinkConnected = (set_redraw_sink(appRedrawSink()), true);

// Class name for the log lines, or "null" for an empty pointer.
const char* keyOf(CObject* object) {
    return object ? object->getClass()->name : "null";
}
template <class T>
const char* keyOf(const CRefPtr<T>& ref) {
    return keyOf(static_cast<CObject*>(ref.get()));
}

// The event is handled before this returns, not at the next step().
void postAndDispatch(const CRefPtr<CRootFrame>& root, const CRefPtr<CEvent>& event) {
    root->queue().post(event);
    root->queue().dispatch();
}

// Builds a state machine from the class record and keeps it only when it is a CFrameFSM.
CRefPtr<CFrameFSM> frameMachine(const CClassInfo* record) {
    CRefPtr<CFrameFSM> machine;
    assignCast(machine, createFSM(record));
    return machine;
}

CRefPtr<CDrawer> fillControlDrawer() {
    CRefPtr<CDrawer> drawer;
    assignCast(drawer, BuildByName("zozodi.drawer.fillcontrol"));
    return drawer;
}

// Empty while there is no main thread proc; the DPI getters then fall back to 96.
CRefPtr<CGraphContext_WinCE_GDI_AGG_565> windowContext() {
    CRefPtr<CMainThreadProc> proc = shell_main_thread();
    return proc ? proc->graphContext() : nullptr;
}

// Lowest byte first, as BMP headers need: 0x4D42 with two bytes gives 0x42 then 0x4D.
void putLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

CBaseApp::CBaseApp() = default;

CBaseApp::~CBaseApp() = default;

// ---------------------------------------------------------------- creation

void CBaseApp::Create() {
    CProfile::instance().Init(CPath("settings.db"));
    platform::log_printf("CBaseApp::Create CProfile::Init done");
    CStrResMgr::instance().init(CPath("strres.db"));
    platform::log_printf("CBaseApp::Create CStrResMgr::Init done");
    CImgResMgr::instance().init(CPath("imgres.db"));
    platform::log_printf("CBaseApp::Create CImgResMgr done");
    CPluginMgr::instance().initList(CPath("plugins"));
    platform::log_printf("CBaseApp::Create CPluginMgr.initList done");
}

void CBaseApp::Create(const char* handlerClassKey, const CRectF& rect, uint8_t flag) {
    // A second Create returns before anything, so the string variant below is not set again
    // either.
    if (getInstance()) return;
    platform::log_printf("CBaseApp::Create(%s)", handlerClassKey ? handlerClassKey : "null");
    CRefPtr<CObject> object(BuildByName(handlerClassKey));
    platform::log_printf("CBaseApp::Create BuildByName done");
    CRefPtr<CBaseApp> app;
    // When the built object is not a CBaseApp, nothing is installed and the variant falls back to
    // portrait below.
    assignCast(app, object);
    if (app) {
        {
            // The holder is filled before init() runs further down, so code reached from init()
            // already finds the object through getInstance().
            std::lock_guard<std::mutex> lock(holderLock());
            holder() = app;
        }
        app->m_Rect = rect;
        app->m_bFlag = flag;
        set_redraw_sink(appRedrawSink());

        const CClassInfo* classes[] = {
            &CMouseEvent::classInfo(),      &CKeyboardEvent::classInfo(), &CCloseAppEvent::classInfo(),
            &CShowAppEvent::classInfo(),    &CChangeRootEvent::classInfo(), &CFinitEvent::classInfo(),
            &CScreenSizeEvent::classInfo(),
        };
        // 7 is the number of entries in classes; adding or removing an event class means changing
        // both.
        mainEQ().installHandler(CRefPtr<CEventHandler>(app), 7, classes);
        platform::log_printf("CBaseApp::Create mainEQ.installHandler done");

        // The file-open dialog's root; its screens come with the dialogs.
        CRefPtr<CRootFrame> fileOpen;
        // Kept in the roots map, so changeRoot and enterRoot can reach it by its class.
        assignCast(fileOpen, BuildByName("zozodi.file_open.root"));
        if (fileOpen) {
            fileOpen->setRect(rect);
            fileOpen->setDrawer(fillControlDrawer());
            fileOpen->setFSM(frameMachine(findClass("zozodi.fsm.file_open")));
            app->addRoot(fileOpen);
        }

        // The start root runs the start-up state machine when there is one;
        // it stays out of the roots map.
        const CClassInfo* startMachine = findClass(shell_start_fsm_key());
        // The start machine is used only when its class derives from the frame machine; otherwise
        // init() builds the first root now.
        if (startMachine && isDerivedFrom(startMachine, findClass("zozodi.fsm.frame"))) {
            CRefPtr<CRootFrame> start(new CRootFrame());
            start->setRect(rect);
            start->setFSM(frameMachine(startMachine));
            start->setDrawer(fillControlDrawer());
            app->m_Root = start;
        } else {
            app->m_Root = app->init();
        }
        // The first root gets only the activation event, dispatched at once; unlike activate(), it
        // gets no repaint request here.
        if (app->m_Root) postAndDispatch(app->m_Root, activate_root_event());
        platform::log_printf("CBaseApp::Create make starting root done");
    }
    // Without an application object both sides are 0: portrait.
    const CRectF area = app ? app->m_Rect : CRectF{};
    // An 800 by 480 area gives "landscape"; a square or a taller one gives "portrait".
    CStrResMgr::instance().setVariant(CString(area.width > area.height ? "landscape" : "portrait"));
}

CRefPtr<CBaseApp> CBaseApp::getInstance() {
    // Returns a reference taken under the lock, so the object stays alive for the caller even if
    // releaseInstance runs meanwhile.
    std::lock_guard<std::mutex> lock(holderLock());
    return holder();
}

void CBaseApp::releaseInstance() {
    CRefPtr<CBaseApp> app;
    {
        std::lock_guard<std::mutex> lock(holderLock());
        // The object is taken out under the lock, but uninstalled only after the lock is released;
        // the local reference keeps it alive until then.
        app = holder();
        holder().reset();
    }
    if (app) mainEQ().uninstallHandler(CRefPtr<CEventHandler>(app), 0, nullptr);
}

// ---------------------------------------------------------------- redraw

void CBaseApp::SetNeedsDisplay(const CRectF& r) {
    // The negated comparisons also reject NaN sizes; a rectangle with width 0 is dropped without a
    // log line.
    if (!shell_display_on() || !(r.width > 0) || !(r.height > 0)) return;
    platform::log_printf("zozodi::CBaseApp::SetNeedsDisplay(%f,%f,%f,%f) begin", r.x, r.y, r.width, r.height);
    // Nothing happens when there is no main thread proc yet.
    if (CRefPtr<CMainThreadProc> proc = shell_main_thread()) proc->requestRedraw(r);
    platform::log_printf("zozodi::CBaseApp::SetNeedsDisplay(%f,%f,%f,%f) end", r.x, r.y, r.width, r.height);
}

void CBaseApp::SetNeedsDisplay() {
    if (!shell_display_on()) return;
    platform::log_printf("zozodi::CBaseApp::SetNeedsDisplay() begin");
    if (CRefPtr<CMainThreadProc> proc = shell_main_thread()) proc->requestFullRedraw();
    platform::log_printf("zozodi::CBaseApp::SetNeedsDisplay() end");
}

void CBaseApp::draw(const CRectF& rect, CGraphContext& gc) {
    // Without a current root nothing is painted.
    platform::log_printf("zozodi::CBaseApp::draw()  m_Root is %s", m_Root ? keyOf(m_Root) : "nil");
    if (m_Root) m_Root->draw(gc, rect);
}

// ---------------------------------------------------------------- screen

float CBaseApp::getScreenDpiX() {
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc = windowContext();
    return gc ? gc->getDpiX() : 96.0f;
}

float CBaseApp::getScreenDpiY() {
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc = windowContext();
    return gc ? gc->getDpiY() : 96.0f;
}

float CBaseApp::getScreenDiagonalInches() {
    int width = 0, height = 0;
    shell_screen_size(width, height);
    // Pixels over dots per inch on each axis: 800 by 480 at 96 gives about 8.33 by 5 inches, a
    // diagonal of about 9.72.
    const float w = float(width) / getScreenDpiX(), h = float(height) / getScreenDpiY();
    return float(std::sqrt(double(w * w + h * h)));
}

void CBaseApp::applyScreenDiagonal(float inches) {
    int width = 0, height = 0;
    shell_screen_size(width, height);
    // A diagonal of 0 (the event's factory value) or less would give an
    // infinite or negative density and nothing could be drawn any more.
    if (!(inches > 0.0f) || !std::isfinite(inches) || width <= 0 || height <= 0) {
        platform::log_printf("zozodi::CBaseApp::applyScreenDiagonal(%f): ignored", double(inches));
        return;
    }
    const float sumOfSquares = float(width) * float(width) + float(height) * float(height);
    // The pixel diagonal over the inches: 800 by 480 on 5 inches gives sqrt(870400) / 5, about
    // 186.6 dpi on both axes.
    const double dpi = (1.0 / double(inches)) * std::sqrt(double(sumOfSquares));
    setScreenDpi(float(dpi), float(dpi));
}

void CBaseApp::setScreenDpi(float dpiX, float dpiY) {
    // Zero, negative, NaN and infinite values are dropped before the context is touched.
    if (!(dpiX > 0.0f) || !(dpiY > 0.0f) || !std::isfinite(dpiX) || !std::isfinite(dpiY)) return;
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc = windowContext();
    if (!gc) return;
    gc->setDPI(dpiX, dpiY);
    // A new resolution changes the drawing area. Only the application rectangle and the current
    // root are given it here; other roots get the rectangle when activate() makes them current.
    const CRectF area = gc->getDrawingArea();
    CRefPtr<CBaseApp> app = getInstance();
    if (!app) return;
    app->m_Rect = area;
    if (!app->m_Root) return;
    app->m_Root->setRect(area);
    SetNeedsDisplay();
}

// ---------------------------------------------------------------- screenshot

bool CBaseApp::MakeScreenshot(CPointF point) {
    platform::Window* window = shell_main_window();
    platform::log_printf("zozodi::CBaseApp::MakeScreenshot() g_MainWnd=%p", static_cast<void*>(window));
    if (!window) return false;
    // Negative window sizes would wrap to huge unsigned values.
    const uint32_t width = uint32_t(window->width()), height = uint32_t(window->height());
    // For 32-bit pixels this is width times 4, already a multiple of 4: width 800 gives (25600 +
    // 31) / 8 = 3203, masked to 3200.
    const uint32_t rowBytes = (width * 32 + 31) / 8 & ~3u;
    const uint32_t imageSize = rowBytes * height;
    platform::log_printf(
        "zozodi::CBaseApp::MakeScreenshot() DIBSection created (0x%X) width(%u) height(%u) planes(%u) bitCount(%u) "
        "image_size(%u)",
        0u, width, height, 1u, 32u, imageSize);
    std::vector<uint32_t> pixels;
    // The header and file are built only when the pixels could be read; otherwise ok stays false.
    bool ok = window->read_pixels(pixels);
    if (ok) {
        std::vector<uint8_t> header;
        header.reserve(54);
        putLE(header, 0x4D42, 2);  // "BM"
        putLE(header, 54 + imageSize, 4);
        putLE(header, 0, 4);
        putLE(header, 54, 4);
        putLE(header, 40, 4);
        putLE(header, width, 4);
        putLE(header, height, 4);  // positive: rows bottom to top
        putLE(header, 1, 2);
        putLE(header, 32, 2);
        putLE(header, 0, 4);  // BI_RGB
        putLE(header, imageSize, 4);
        for (int i = 0; i < 4; ++i) putLE(header, 0, 4);
        std::vector<uint8_t> image;
        image.reserve(imageSize);
        // The positive height in the header means the file stores the bottom row first, so rows
        // are read from the last one up.
        for (uint32_t row = height; row-- > 0;)
            for (uint32_t x = 0; x < width; ++x) putLE(image, pixels[size_t(row) * width + x], 4);

        CDateTime now;
        now.setLocalNow();
        char stem[160];
        // The stem holds the local date and time to the second and the point's two coordinates
        // with six decimals.
        std::snprintf(stem, sizeof stem, "wayfindorix_%04d-%02d-%02d_%02d%02d%02d_%.6f_%.6f", now.year, now.month,
                      now.day, now.hour, now.minute, now.second, double(point.x), double(point.y));
        CPath folder = getAppDirectory();
        folder.append(CString("screenshots"));
        create_directory(folder);
        // Two pictures within a second at one place share the name: the
        // later one gets a number and never replaces the first.
        std::unique_ptr<CFileWinCE> out;
        // Tries the plain name, then _2 up to _999, and stops at the first file that opens.
        for (int n = 1; n <= kMaxScreenshotNumber && !(out && out->isOpen()); ++n) {
            char name[192];
            if (n == 1)
                std::snprintf(name, sizeof name, "%s.bmp", stem);
            else
                std::snprintf(name, sizeof name, "%s_%d.bmp", stem, n);
            CPath file = folder;
            file.append(CString(name));
            // A file opened with file_create_new that exists already fails here; the check below
            // tells that case apart.
            out = CFileWinCE::create(file, file_write | file_create_new);
            if (!(out && out->isOpen()) && !file_exists(file)) break;  // not for want of a free name
        }
        // True only when both the 54-byte header and the whole image were written in full.
        ok = out && out->isOpen() && out->write(header.data(), header.size()) == int64_t(header.size()) &&
             out->write(image.data(), image.size()) == int64_t(image.size());
        // The file is closed even after a short write.
        if (out && out->isOpen()) out->close();
    }
    platform::log_printf("zozodi::CBaseApp::MakeScreenshot() %s", ok ? "saved" : "NOT saved");
    return ok;
}

// ---------------------------------------------------------------- roots

void CBaseApp::addRoot(const CRefPtr<CRootFrame>& root) {
    if (!root) return;
    // The key is the root's exact class record, so findRoot does not find a root by a base class.
    m_Roots.emplace(root->getClass(), root);  // keeps the first root of a class
}

CRefPtr<CRootFrame> CBaseApp::findRoot(const CClassInfo* rootClass) const {
    auto it = m_Roots.find(rootClass);
    // Empty when no root of that class was added, and for a null class.
    return it == m_Roots.end() ? nullptr : it->second;
}

void CBaseApp::activate(const CRefPtr<CRootFrame>& root, const CRefPtr<CEvent>& argument) {
    platform::log_printf("zozodi::CBaseApp::activate(%s,%s) begin", keyOf(root), keyOf(argument));
    // The root must be non-null; the callers pass only roots found in the map.
    m_Root = root;
    m_Root->setRect(m_Rect);
    // The activation event is queued before the argument, so the root is active when the argument
    // reaches it, and both are handled in one dispatch.
    m_Root->queue().post(activate_root_event());
    if (argument) m_Root->queue().post(argument);
    m_Root->queue().dispatch();
    SetNeedsDisplay();
    platform::log_printf("zozodi::CBaseApp::activate(%s,%s) end", keyOf(root), keyOf(argument));
}

void CBaseApp::deactivate(const CRefPtr<CRootFrame>& root) {
    platform::log_printf("zozodi::CBaseApp::deactivate(%s) begin", keyOf(root));
    // A null root is skipped, so callers can pass the current root without a check.
    if (root) postAndDispatch(root, deactivate_root_event());
    platform::log_printf("zozodi::CBaseApp::deactivate(%s) end", keyOf(root));
}

void CBaseApp::pushStack(const CRefPtr<CRootFrame>& root) {
    platform::log_printf("zozodi::CBaseApp::pushStack(%s) begin", keyOf(root));
    m_Stack.push_back(root);
    platform::log_printf("zozodi::CBaseApp::pushStack(%s) end", keyOf(root));
}

CRefPtr<CRootFrame> CBaseApp::popStack() {
    platform::log_printf("zozodi::CBaseApp::popStack() begin");
    CRefPtr<CRootFrame> root;
    if (!m_Stack.empty()) {
        // Returns empty on an empty stack; the loops in changeRoot and unwindRoot end on that.
        root = std::move(m_Stack.back());
        m_Stack.pop_back();
    }
    platform::log_printf("zozodi::CBaseApp::popStack() end(%s)", keyOf(root));
    return root;
}

void CBaseApp::changeRoot(const CClassInfo* rootClass, const CRefPtr<CEvent>& argument) {
    platform::log_printf("zozodi::CBaseApp::changeRoot(%s,%s) begin", rootClass ? rootClass->name : "null",
                         keyOf(argument));
    // With an unknown class nothing changes: no root is deactivated.
    if (CRefPtr<CRootFrame> target = findRoot(rootClass)) {
        if (m_Root) deactivate(m_Root);
        while (CRefPtr<CRootFrame> stacked = popStack()) deactivate(stacked);
        activate(target, argument);
    }
    platform::log_printf("zozodi::CBaseApp::changeRoot(%s,%s) end", rootClass ? rootClass->name : "null",
                         keyOf(argument));
}

void CBaseApp::enterRoot(const CClassInfo* rootClass, const CRefPtr<CEvent>& argument) {
    platform::log_printf("zozodi::CBaseApp::enterRoot(%s,%s) begin", rootClass ? rootClass->name : "null",
                         keyOf(argument));
    if (CRefPtr<CRootFrame> target = findRoot(rootClass)) {
        // Before the first root there is nothing to suspend or stack.
        if (m_Root) {
            // The current root is suspended, not deactivated, and stays on the stack for leaveRoot
            // or unwindRoot to bring back.
            postAndDispatch(m_Root, suspend_root_activity_event());
            pushStack(m_Root);
        }
        activate(target, argument);
    }
    platform::log_printf("zozodi::CBaseApp::enterRoot(%s,%s) end", rootClass ? rootClass->name : "null",
                         keyOf(argument));
}

void CBaseApp::leaveRoot(const CRefPtr<CEvent>& argument, const CRefPtr<CEvent>& changeEvent) {
    platform::log_printf("zozodi::CBaseApp::leaveRoot(%s) begin", keyOf(argument));
    // With an empty stack the current root stays and only gets the argument.
    if (!m_Stack.empty()) {
        // Deactivated while the root below is still stacked: what the
        // leaving screen broadcasts to the screens below (the map's resume)
        // reaches them, as it does when the stack is unwound.
        deactivate(m_Root);
        CRefPtr<CRootFrame> below = popStack();
        m_Root = below;
        // The resume event is queued before the argument, and both go out in the dispatch below.
        m_Root->queue().post(resume_root_activity_event());
    }
    if (m_Root) {
        if (argument) m_Root->queue().post(argument);
        m_Root->queue().dispatch();
        SetNeedsDisplay();
    }
    platform::log_printf("zozodi::CBaseApp::leaveRoot(%s) end", keyOf(argument));
}

void CBaseApp::unwindRoot(const CRefPtr<CEvent>& argument, const CRefPtr<CEvent>& changeEvent) {
    platform::log_printf("zozodi::CBaseApp::unwindRoot(%s) begin", keyOf(argument));
    // Runs even on an empty stack; then only the deactivation happens and the same root stays
    // current.
    deactivate(m_Root);
    CRefPtr<CRootFrame> popped = popStack();
    while (popped) {
        CRefPtr<CRootFrame> next = popStack();
        // Each popped root gets the resume event. With current C over stack [A, B], C is
        // deactivated, B gets resume and deactivate in one dispatch, and A becomes current with
        // resume and the argument.
        popped->queue().post(resume_root_activity_event());
        if (next) {
            // A root in the middle comes back only to be left at once.
            deactivate(popped);
        } else {
            m_Root = popped;
            if (argument) m_Root->queue().post(argument);
            m_Root->queue().dispatch();
            SetNeedsDisplay();
        }
        popped = next;
    }
    platform::log_printf("zozodi::CBaseApp::unwindRoot(%s) end", keyOf(argument));
}

// ---------------------------------------------------------------- events

void CBaseApp::step() {
    if (m_bBroadcastPending) {
        // The current root is not on the stack, so its queue waits for the next pass; with an
        // empty stack this pass dispatches nothing.
        for (const CRefPtr<CRootFrame>& root : m_Stack) root->queue().dispatch();  // bottom to top
        m_bBroadcastPending = false;
    } else if (m_Root) {
        m_Root->queue().dispatch();
    }
}

void CBaseApp::sendToRoot(const CRefPtr<CEvent>& event, bool postOnly) {
    if (!m_Root || !event) return;
    m_Root->queue().post(event);
    if (!postOnly) m_Root->queue().dispatch();
}

void CBaseApp::broadcast(const CRefPtr<CEvent>& event, const CClassInfo* rootClass, bool postOnly) {
    // The flag is set before the null check: a non-posting broadcast clears a pending one, and a
    // null event with postOnly still makes the next step dispatch the stack.
    m_bBroadcastPending = postOnly;
    if (!event) return;
    auto matches = [&](const CRefPtr<CRootFrame>& root) { return !rootClass || isKindOf(root.get(), rootClass); };
    if (m_Stack.empty()) {
        if (m_Root && matches(m_Root)) {
            m_Root->queue().post(event);
            if (!postOnly) m_Root->queue().dispatch();
        }
        return;
    }
    // A copy: a dispatch may change the stack.
    const std::vector<CRefPtr<CRootFrame>> stack = m_Stack;
    // From the top down. When dispatching, the loop stops at the first root that marks the event
    // handled; when only posting, every matching root gets it.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (!matches(*it)) continue;
        (*it)->queue().post(event);
        if (postOnly) continue;
        (*it)->queue().dispatch();
        if (event->isHandled()) break;
    }
}

void CBaseApp::handle(CRefPtr<CEvent>& event) {
    if (!event) return;
    const char* key = keyOf(event);
    platform::log_printf("zozodi::CBaseApp::handle(%s) begin", key);
    CObject* object = event.get();
    if (auto* mouse = queryAs<CMouseEvent>(object)) {
        // Pointer input goes straight to the root's mouse dispatch, not through its queue.
        if (m_Root) m_Root->dispatchMouse(mouse->m_Kind, mouse->m_Point);
    } else if (queryAs<CKeyboardEvent>(object)) {
        // Keys are only queued; step() dispatches them on the next pass.
        if (m_Root) m_Root->queue().post(event);
    } else if (auto* change = queryAs<CChangeRootEvent>(object)) {
        // Held: a root change may release the last other reference.
        const CRefPtr<CEvent> argument = change->m_Argument;
        switch (change->m_Action) {
            case CChangeRootEvent::change: changeRoot(change->m_RootClass, argument); break;
            case CChangeRootEvent::enter: enterRoot(change->m_RootClass, argument); break;
            // The change event itself is passed as changeEvent to leaveRoot and unwindRoot.
            case CChangeRootEvent::leave: leaveRoot(argument, event); break;
            case CChangeRootEvent::unwind: unwindRoot(argument, event); break;
            default: break;
        }
    } else if (queryAs<CCloseAppEvent>(object)) {
        // The application's close hook runs first, then the shell is restored, then the window is
        // asked to close.
        onClose();
        shell_restore();
        if (platform::Window* window = shell_main_window()) window->post(platform::wm_destroy, 0, 0);
    } else if (auto* show = queryAs<CShowAppEvent>(object)) {
        // The show flag travels as 1 or 0 in the message's first parameter.
        if (platform::Window* window = shell_main_window()) window->post(wm_show_app, show->m_bShow ? 1 : 0, 0);
    } else if (queryAs<CFinitEvent>(object)) {
        // The start-up root is let go without deactivation.
        m_Root = init();
        // init() runs here a second time, for the start-up path; its root replaces the start root
        // and is activated at once.
        if (m_Root) postAndDispatch(m_Root, activate_root_event());
    } else if (auto* size = queryAs<CScreenSizeEvent>(object)) {
        // The diagonal's checks in applyScreenDiagonal drop a 0 or invalid value.
        applyScreenDiagonal(size->m_Diagonal);
    }
    platform::log_printf("zozodi::CBaseApp::handle(%s) end", key);
}

std::string global_object_value(const CRefPtr<CBaseApp>& app) {
    if (!app) return "empty";
    const CClassInfo* record = app->getClass();
    // The class name when there is a class record, else "(no class)".
    return record ? record->name : "(no class)";
}

}  // namespace zozodi
