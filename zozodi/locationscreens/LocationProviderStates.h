#pragma once
// The states of the location-provider frame's machine. None paints: the
// page shown is the drawer and the machine of the content frame (the first
// child of the state's frame).
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/location/CLocationProvider.h"

namespace zozodi {

// "zozodi.state.frame.CheckLocationProvider": decides the page.
//
// The decision may hand its machine an event that comes back to this state
// (the provider was started after a connect, or dropped): the state then
// decides again with that event, in a loop rather than from inside the
// machine's call, so that a chain of decisions never deepens the stack.
class CCheckLocationProviderState : public CFrameState {
    ZOZODI_CLASS(CCheckLocationProviderState)
public:
    CCheckLocationProviderState() = default;

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;

    // One decision for the event (see the .cpp).
    void check(const CRefPtr<CEvent>& event);

    const CRefPtr<CLocationProvider>& rememberedProvider() const { return m_Remembered; }
    bool restartOnExit() const { return m_Restart; }
    const CRefPtr<CFrameFSM>& listFSM() const { return m_ListFSM; }
    const CRefPtr<CDrawer>& listDrawer() const { return m_ListDrawer; }

private:
    void run(const CRefPtr<CEvent>& event);
    void showPage(const CRefPtr<CDrawer>& drawer, const CRefPtr<CFrameFSM>& machine, const CRefPtr<CEvent>& event);
    void handOn(const CRefPtr<CEvent>& event);

    CRefPtr<CFrameFSM> m_ListFSM;
    CRefPtr<CDrawer> m_ListDrawer;
    CRefPtr<CLocationProvider> m_Remembered;
    bool m_Restart = false;
    // Set while decisions run; an event that comes back meanwhile waits in
    // m_Next for the loop.
    bool m_Checking = false;
    CRefPtr<CEvent> m_Next;
};

// The page states: entered with the event that chose their page, they tell
// that page it is shown; left for one of their leaving events, they tell it
// it is hidden. Not a registered class of its own: its kinds answer as
// frame states.
class CLocationProviderPageState : public CFrameState {
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>&) override {}

protected:
    virtual const CClassInfo* showingEvent() const = 0;
    virtual bool hidesOn(const CEvent& event) const = 0;

private:
    void tellPage(CRefPtr<CEvent> event);
};

// "zozodi.state.frame.LocationProviderList"
class CLocationProviderListState : public CLocationProviderPageState {
    ZOZODI_CLASS(CLocationProviderListState)
protected:
    const CClassInfo* showingEvent() const override;
    bool hidesOn(const CEvent& event) const override;
};

// "zozodi.state.frame.LocationProviderSettings"
class CLocationProviderSettingsState : public CLocationProviderPageState {
    ZOZODI_CLASS(CLocationProviderSettingsState)
protected:
    const CClassInfo* showingEvent() const override;
    bool hidesOn(const CEvent& event) const override;
};

// "zozodi.state.frame.LocationProviderInfo"
class CLocationProviderInfoState : public CLocationProviderPageState {
    ZOZODI_CLASS(CLocationProviderInfoState)
protected:
    const CClassInfo* showingEvent() const override;
    bool hidesOn(const CEvent& event) const override;
};

}  // namespace zozodi
