#pragma once
// The six states of the map-opening machine (CMapOpenFSM.h). Each has one
// drawer for the whole run, given by the machine when it builds them.
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/host/CMapProperties.h"

namespace navcore {
class E_store_db_error;
}

namespace zozodi {

// "zozodi.frame.state.check_map": decides what the screen shows. Its check
// runs on every event that reaches it without a transition, the root's
// activation above all.
class CCheckMapState : public CFrameState {
    ZOZODI_CLASS(CCheckMapState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;

    // Set until the first check has run: only that one opens the remembered
    // map by itself, unless a remote-control client has opened it already
    // (the map screen then follows without opening it again).
    uint8_t m_bFirstCheck = 1;
};

// "zozodi.frame.state.not_found": no maps; a tap closes the application.
class CMapNotFoundState : public CFrameState {
    ZOZODI_CLASS(CMapNotFoundState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;
};

// "zozodi.frame.state.found": the list of maps.
class CMapFoundState : public CFrameState {
    ZOZODI_CLASS(CMapFoundState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;

    uint8_t m_bFirstRun = 1;
    int32_t m_PressedRegion = -1;
};

// "zozodi.frame.state.map_properties": the properties page of one map.
class CMapPropertiesState : public CFrameState {
    ZOZODI_CLASS(CMapPropertiesState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;

    // A record of the list page's copy of the catalogue; null when none.
    CMapProperties* m_pSelectedMap = nullptr;
    uint8_t m_bFirstRun = 1;
    int32_t m_PressedRegion = -1;
};

// "zozodi.frame.state.opening": opens the chosen map on the worker thread
// "OpenMapThread" while the loading screen turns. The worker changes the
// application's root to the map screen when the map opens and posts the
// error-open event to this screen's root otherwise, also when the user has
// left the screen meanwhile. Every worker keeps the path it was started
// with, so a second opening never loses its path to the first.
class COpeningState : public CFrameState {
    ZOZODI_CLASS(COpeningState)
public:
    static constexpr uint32_t tickMs = 100;

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    // Loading-step ticks turn the indicator once the screen has been drawn.
    void onReenter(CRefPtr<CEvent>& event) override;

    // The path of the last opening asked for (main thread only).
    CString m_pPath;
};

// The first line of a damaged map's error screen: the template's first
// "%s" becomes the file name, its second the reason; every other '%' (a
// further "%s" included) stays as it stands.
CString format_corrupt_map_caption(const CString& pattern, const CString& fileName, const CString& reason);
// The two lines of a damaged map's error screen, in the language of now.
void damaged_map_texts(const navcore::E_store_db_error& error, CString& caption, CString& text);

// "zozodi.frame.state.error_open": the opening failed. A remembered map
// that failed is forgotten, so that the next start does not fail on it
// again; a tap shows the list of maps (or says that there are none), where
// the user chooses another.
class CErrorOpenState : public CFrameState {
    ZOZODI_CLASS(CErrorOpenState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;

    // The first line when the failure carries no text of its own.
    CString m_DefaultCaption;

private:
    void forgetIfRemembered(const CString& path);
};

}  // namespace zozodi
