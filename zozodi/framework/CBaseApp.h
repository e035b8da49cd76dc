#pragma once
// zozodi::CBaseApp: the application object, the one handler on mainEQ that
// owns the screens. Every screen is a root frame kept in the roots map under
// its class; one root is current: it gets the pointer and keys, its queue is
// dispatched by the main thread and it is drawn. Entering a root stacks the
// current one, leaving pops it back. Root changes are asked for with
// "zozodi.event.changeroot" (AppEvents.h) and carried out here, and the root
// activity events tell each screen what happened to it.
//
// One application object per process, reachable through getInstance(). The
// program's application derives from it and supplies init().
//
// Everything here runs on the main thread, except SetNeedsDisplay (any
// thread), MakeScreenshot (the caller's) and handle() for pointer presses,
// which the UI thread calls under the main loop lock. That lock serialises
// the users of the roots map, the current root and the stack.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CCustomButtonDesc.h"
#include "zozodi/framework/CEvent.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/graphics/CPointF.h"
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

// "zozodi.eventhandler.baseapp"
class CBaseApp : public CEventHandler {
    ZOZODI_CLASS(CBaseApp)
public:
    CBaseApp();
    ~CBaseApp() override;
    CBaseApp(const CBaseApp&) = delete;
    CBaseApp& operator=(const CBaseApp&) = delete;

    // Process-wide.

    // Opens the stores: settings.db, strres.db, imgres.db, and scans the plug-ins.
    static void Create();
    // Creates the application object of the class (which must derive from
    // this one), installs it on mainEQ and makes the start-up root current.
    // Nothing when an application object exists already.
    static void Create(const char* handlerClassKey, const CRectF& rect, uint8_t flag);
    static CRefPtr<CBaseApp> getInstance();
    // Takes the application object off mainEQ and out of the holder (exit, tests).
    static void releaseInstance();
    // Any thread: asks for a repaint of the rectangle (millimetres) or of the
    // whole screen. Ignored while the display is off and for empty rectangles.
    static void SetNeedsDisplay(const CRectF& rect);
    static void SetNeedsDisplay();
    // Writes what the window shows as a BMP file into "screenshots", named
    // by the local time and the point's two coordinates. True when the whole
    // file was written.
    static bool MakeScreenshot(CPointF point);
    // The window graph context's resolution; 96 without a window surface.
    static float getScreenDpiX();
    static float getScreenDpiY();
    static float getScreenDiagonalInches();
    static void setScreenDpi(float dpiX, float dpiY);
    static void applyScreenDiagonal(float inches);

    // Virtual operations.

    void handle(CRefPtr<CEvent>& event) override;
    // Builds the user interface and returns the first root.
    virtual CRefPtr<CRootFrame> init() = 0;
    virtual void onClose() {}
    // The custom-button bar's buttons (remote commands, on the main thread).
    // False when there is no bar or it refuses the button.
    virtual bool addCustomButton(const CCustomButtonDesc& button) { return false; }
    // A button with nothing but its id and text.
    virtual bool addCustomButton(const CString& buttonId, const CString& text) { return false; }
    virtual void removeCustomButton(const CString& buttonId) {}

    // Roots.

    // Nothing when a root of that class is there already.
    void addRoot(const CRefPtr<CRootFrame>& root);
    CRefPtr<CRootFrame> findRoot(const CClassInfo* rootClass) const;
    void changeRoot(const CClassInfo* rootClass, const CRefPtr<CEvent>& argument);
    void enterRoot(const CClassInfo* rootClass, const CRefPtr<CEvent>& argument);
    void leaveRoot(const CRefPtr<CEvent>& argument, const CRefPtr<CEvent>& changeEvent);
    void unwindRoot(const CRefPtr<CEvent>& argument, const CRefPtr<CEvent>& changeEvent);

    // Once per pass of the main loop: dispatches the current root's queue,
    // or after a posting broadcast the stacked roots' queues.
    void step();
    // Paints the current root's tree into the rectangle (already the clip).
    void draw(const CRectF& rect, CGraphContext& gc);
    // Posts into the current root's queue and, unless postOnly, dispatches it.
    void sendToRoot(const CRefPtr<CEvent>& event, bool postOnly);
    // To the roots of the class (any with null): the current root when
    // nothing is stacked, else the stacked roots from the top down.
    void broadcast(const CRefPtr<CEvent>& event, const CClassInfo* rootClass, bool postOnly);

    const CRefPtr<CRootFrame>& currentRoot() const { return m_Root; }
    size_t stackDepth() const { return m_Stack.size(); }
    const CRectF& rect() const { return m_Rect; }
    uint8_t flag() const { return m_bFlag; }

protected:
    void activate(const CRefPtr<CRootFrame>& root, const CRefPtr<CEvent>& argument);
    void deactivate(const CRefPtr<CRootFrame>& root);
    void pushStack(const CRefPtr<CRootFrame>& root);
    CRefPtr<CRootFrame> popStack();

private:
    CRectF m_Rect;
    uint8_t m_bFlag = 0;
    std::map<const CClassInfo*, CRefPtr<CRootFrame>> m_Roots;
    CRefPtr<CRootFrame> m_Root;
    std::vector<CRefPtr<CRootFrame>> m_Stack;  // back is the top
    bool m_bBroadcastPending = false;
};

// What the global-object journal says of the application's reference
// (navcore/global_object.h): "empty", or the application's key.
std::string global_object_value(const CRefPtr<CBaseApp>& app);

}  // namespace zozodi
