/*
 * Frees the engine cursors held by the three result stores and by the workers' untaken outcomes
 * when the host's map is about to be destroyed. The watcher subscribes to the host when built,
 * unsubscribes when destroyed, and acts only on MapWillBeDestroyed.
 */
#include "zozodi/search/SearchStoresWatcher.h"

#include "zozodi/host/CMapDataset.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CHierItemList.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/SearchWorker.h"

namespace zozodi {

void release_search_cursors() {
    CObjectSearchResults::instance().releaseCursor();
    CAddressList::instance().releaseSource();
    CHierItemList::instance().releaseCursor();
    release_search_worker_cursors();
}

CSearchStoresWatcher::CSearchStoresWatcher(CMapDataset& host) : m_Host(host) {
    m_Host.addListener(this);
    m_Enabled.store(1);
}

CSearchStoresWatcher::~CSearchStoresWatcher() { m_Host.removeListener(this); }

void CSearchStoresWatcher::onMapDatasetEvent(int32_t event) {
    if (event == MapWillBeDestroyed) release_search_cursors();
}

}  // namespace zozodi
