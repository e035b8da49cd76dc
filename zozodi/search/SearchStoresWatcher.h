#pragma once
// The address search's result stores hold the engine's search cursors,
// which keep pages of the open map pinned: before that map goes (closed,
// or replaced by another), the stores let go of them, keeping the results
// already read. A cursor outliving its map would unpin pages of a closed
// store.
#include "zozodi/host/IMapDatasetListener.h"

namespace zozodi {

class CMapDataset;

// Lets the three process-wide stores go of their cursors.
void release_search_cursors();

// Does so whenever the host's map is about to go, for as long as it lives.
class CSearchStoresWatcher final : public IMapDatasetListener {
public:
    explicit CSearchStoresWatcher(CMapDataset& host);
    ~CSearchStoresWatcher() override;
    CSearchStoresWatcher(const CSearchStoresWatcher&) = delete;
    CSearchStoresWatcher& operator=(const CSearchStoresWatcher&) = delete;

    void onMapDatasetEvent(int32_t event) override;

private:
    CMapDataset& m_Host;
};

}  // namespace zozodi
