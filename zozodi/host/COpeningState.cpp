#include "zozodi/host/MapOpenEvents.h"
#include "zozodi/host/MapOpenStates.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(COpeningState, CFrameState, "zozodi.frame.state.opening")

void COpeningState::enter(CRefPtr<CEvent>& event) {
    if (auto* open = event ? queryAs<COpenMapEvent>(event.get()) : nullptr) m_pPath = open->path;
}

void COpeningState::onReenter(CRefPtr<CEvent>&) {}

}  // namespace zozodi
