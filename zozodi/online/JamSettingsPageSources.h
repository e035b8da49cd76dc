#pragma once
// The traffic service and the traffic options that the traffic settings
// page works on: the process's, unless a test installs its own.
#include <memory>

namespace zozodi {

class CMainJamTransfer;
class JamSettings;

std::shared_ptr<CMainJamTransfer> jam_page_service();
JamSettings& jam_page_settings();
// Empty arguments give back the process's own. Install before the page is
// built and remove after it is gone.
void set_jam_page_sources(std::shared_ptr<CMainJamTransfer> service, JamSettings* settings);

}  // namespace zozodi
