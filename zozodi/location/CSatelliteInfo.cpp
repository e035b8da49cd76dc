/*
 * Hands out the process-wide satellite node pool, made before main. It gives single nodes and
 * takes back whole lists node by node.
 */
#include "zozodi/location/CSatelliteInfo.h"

#include "navcore/global_object.h"

namespace zozodi {

CSatelliteInfoPool& satelliteInfoPool() {
    static navcore::Global_object<CSatelliteInfoPool> pool("pool.nmea.satellite-info");
    return *pool;
}
// Made before main, as every global object of the program.
[[maybe_unused]] static const bool s_satelliteInfoPoolMade = (satelliteInfoPool(), true);

CSatelliteInfo* allocateSatelliteInfo() { return satelliteInfoPool().allocate(); }

void releaseSatelliteList(CSatelliteInfo* head) {
    CSatelliteInfoPool& pool = satelliteInfoPool();
    while (head) {
        // The link is read first, because the node belongs to the pool once it is released.
        CSatelliteInfo* next = head->next;
        pool.release(head);
        head = next;
    }
}

}  // namespace zozodi
