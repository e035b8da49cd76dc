#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "navcore/errors.h"
#include "platform/log.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CThread.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/host/CLoadingDrawer.h"
#include "zozodi/host/CMapOpenFSM.h"
#include "zozodi/host/MapOpenEvents.h"
#include "zozodi/host/MapOpenStates.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(COpeningState, CFrameState, "zozodi.frame.state.opening")

namespace {

// One opening on "OpenMapThread": its own path, the screen's root to
// report a failure to, and the engine's open.
class COpenMapWorker : public CRunnable {
public:
    COpenMapWorker(const CString& path, std::shared_ptr<COpeningReports> reports,
                   std::function<bool(const CString&)> open)
        : m_Path(path), m_Reports(std::move(reports)), m_Open(std::move(open)) {}

    int run() override {
        CString caption, text;
        bool opened = false;
        try {
            opened = m_Open(m_Path);
        } catch (const navcore::E_store_db_error& e) {
            platform::log_printf("COpeningState::run(): %s", e.what());
            damaged_map_texts(e, caption, text);
        } catch (const std::exception& e) {
            // Whatever else fails, the screen learns of it: an escaping
            // exception would end the program.
            platform::log_printf("COpeningState::run(): %s", e.what());
        } catch (...) {
            platform::log_printf("COpeningState::run(): unknown exception");
        }
        platform::log_printf("COpeningState::run(%s): %s", m_Path.c_str(), opened ? "opened" : "failed");
        if (opened) {
            postChangeRoot(findClass("zozodi.root.navcore"), nullptr);
        } else {
            // An event of this worker's own: the shared instance belongs to
            // the screen's thread, and another opening's worker (the user
            // left and opened again) may be failing at the same time.
            CRefPtr<CErrorOpenEvent> error(new CErrorOpenEvent());
            error->caption = caption;
            error->text = text;
            error->path = m_Path;
            if (!m_Reports->post(CRefPtr<CEvent>(error.get())))
                platform::log_printf("COpeningState::run(): the screen is gone");
        }
        return 0;
    }

private:
    const CString m_Path;
    std::shared_ptr<COpeningReports> m_Reports;
    std::function<bool(const CString&)> m_Open;
};

}  // namespace

void damaged_map_texts(const navcore::E_store_db_error& error, CString& caption, CString& text) {
    caption = format_corrupt_map_caption(text_of_id("T_ID_MAP_CORRUPT_FRMT"),
                                         CPath(CString(error.db_path().c_str())).getFileName(),
                                         CString(error.reason().c_str()));
    text = text_of_id("T_ID_REINSTALL_MAP");
}

CString format_corrupt_map_caption(const CString& pattern, const CString& fileName, const CString& reason) {
    const std::string_view in = pattern.view();
    std::string out;
    int replaced = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (replaced < 2 && in[i] == '%' && i + 1 < in.size() && in[i + 1] == 's') {
            out += (replaced++ == 0 ? fileName : reason).view();
            ++i;
        } else {
            out += in[i];
        }
    }
    return CString(out.c_str());
}

void COpeningState::enter(CRefPtr<CEvent>& event) {
    if (auto* open = event ? queryAs<COpenMapEvent>(event.get()) : nullptr) {
        m_pPath = open->path;
        auto* fsm = queryAs<CMapOpenFSM>(owner());
        CRefPtr<CFrame> frame = getFrame();
        CRefPtr<CRootFrame> root = frame ? frame->getRoot() : nullptr;
        if (open->refused) {
            // The event is shared: the next opening opens again.
            open->refused = false;
            platform::log_printf("COpeningState::enter(%s): refused while in use", m_pPath.c_str());
            CErrorOpenEvent& error = error_open_event();
            error.caption = open->refusalCaption;
            error.text = open->refusalText;
            error.path = m_pPath;
            postEvent(CRefPtr<CEvent>(&error));
            return;
        }
        if (fsm && root) {
            fsm->reports()->attach(root.get());
            CRefPtr<COpenMapWorker> worker(new COpenMapWorker(m_pPath, fsm->reports(), fsm->mapOpener()));
            // The thread holds the worker and deletes itself when it ends.
            if (!CThread::create(worker.get(), CString("OpenMapThread"), true, 0, 0))
                platform::log_printf("COpeningState::enter(): no thread for %s", m_pPath.c_str());
        }
    }
    postEvent(CRefPtr<CEvent>(&loading_step_event()), tickMs);
}

void COpeningState::onReenter(CRefPtr<CEvent>& event) {
    if (!event || !queryAs<CLoadingStepEvent>(event.get())) return;
    CRefPtr<CLoadingDrawer> drawer;
    assignCast(drawer, getStateDrawer());
    // Before the first paint there is no band to turn in: the ticks stop.
    if (!drawer || !(drawer->band().width > 0)) return;
    drawer->indicator().step();
    request_redraw(drawer->band());
    postEvent(event, tickMs);
}

}  // namespace zozodi
