#include "zozodi/framework/CLoaderFSM.h"

#include <atomic>

#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CNextDlgEvent, CEvent, "zozodi.event.next_dlg")
ZOZODI_REGISTER_CLASS(CWzdApplyEvent, CEvent, "zozodi.event.wzd.apply")
ZOZODI_REGISTER_CLASS(CSplashDrawer, CTextScreenDrawer, "zozodi.drawer.loader.splash")
ZOZODI_REGISTER_CLASS(CLoaderSplashState, CFrameState, "zozodi.state.frame.loader.splash")
ZOZODI_REGISTER_CLASS(CLoaderFSM, CFrameFSM, "zozodi.fsm.loader")

namespace {

std::atomic<uint32_t> s_SplashMs{1500};

}  // namespace

void CSplashDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const ColorF text = theme_text_color(false);
    const float luminance = 0.3f * text.r + 0.59f * text.g + 0.11f * text.b;
    const float shade = luminance < 0.5f ? 0.92f : 0.1f;
    gc.setAntialias(false);
    gc.setFillColor(shade, shade, shade, 1.0f);
    gc.fillRect(rect);
    CTextScreenDrawer::draw(rect, gc);
}

uint32_t CLoaderFSM::splashMs() { return s_SplashMs.load(); }

void CLoaderFSM::setSplashMs(uint32_t ms) { s_SplashMs.store(ms); }

void CLoaderSplashState::onReenter(CRefPtr<CEvent>& event) {
    // The machine starts before its root exists; the splash counts from the
    // moment the root is current.
    if (event && queryAs<CActivateRootEvent>(event.get()))
        postEvent(CRefPtr<CEvent>(new CNextDlgEvent()), CLoaderFSM::splashMs());
}

void CLoaderFSM::getInitialState(CRefPtr<CFSMState>& state) {
    CRefPtr<CFSMState> next(new CFinitState());
    if (wizardWanted()) {
        if (CRefPtr<CFrameState> step = connectionStep(next)) next = step;
        if (CRefPtr<CFrameState> step = languagesStep(next)) next = step;
    } else {
        startWithoutWizard();
    }

    CRefPtr<CFrameState> splash(new CLoaderSplashState());
    CRefPtr<CSplashDrawer> drawer(new CSplashDrawer());
    drawer->setCaption(CString(splashCaption));
    splash->setDrawer(drawer);
    addTransition(splash, &CActivateRootEvent::classInfo(), splash);
    addTransition(splash, &CNextDlgEvent::classInfo(), next);
    state = splash;
}

void CLoaderFSM::finished() {
    CFrameFSM::finished();
    // The first run is over. The main settings' stored row is what tells the
    // next start so, and a user who kept every default wrote no field, which
    // alone would store nothing: the next start would be a first run again.
    MainSettings& settings = MainSettings::instance();
    if (!settings.existsInProfile()) {
        settings.markAllChanged();
        settings.save();
    }
    platform::log_printf("CLoaderFSM::finished(): start-up done");
    mainEQ().post(CRefPtr<CEvent>(new CFinitEvent()));
}

bool CLoaderFSM::wizardWanted() const {
    if (m_Wizard >= 0) return m_Wizard != 0;
    CRefPtr<CBaseApp> app = CBaseApp::getInstance();
    return !app || app->flag() == 0;
}

CRefPtr<CFrameState> CLoaderFSM::languagesStep(CRefPtr<CFSMState> next) { return {}; }

CRefPtr<CFrameState> CLoaderFSM::connectionStep(CRefPtr<CFSMState> next) { return {}; }

}  // namespace zozodi
