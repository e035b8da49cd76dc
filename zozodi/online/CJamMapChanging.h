#pragma once
// Hands the opened map's id to the traffic service, starts the service when
// the user left it on, and stops it when the map closes. Registered with the
// engine host (priority 0) for its whole life.
#include <memory>

#include "zozodi/host/IMapDatasetListener.h"

namespace zozodi {

class CMapDataset;
class CMainJamTransfer;
class JamSettings;

class CJamMapChanging final : public IMapDatasetListener {
public:
    CJamMapChanging(CMapDataset& host, CMainJamTransfer& service, JamSettings& settings);
    ~CJamMapChanging() override;
    CJamMapChanging(const CJamMapChanging&) = delete;
    CJamMapChanging& operator=(const CJamMapChanging&) = delete;

    void onMapDatasetEvent(int32_t event) override;

private:
    CMapDataset& m_Host;
    CMainJamTransfer& m_Service;
    JamSettings& m_Settings;
};

}  // namespace zozodi
