#include "zozodi/location/CSatelliteInfo.h"

namespace zozodi {

CSatelliteInfoPool& satelliteInfoPool() {
    static CSatelliteInfoPool pool;
    return pool;
}

CSatelliteInfo* allocateSatelliteInfo() { return satelliteInfoPool().allocate(); }

void releaseSatelliteList(CSatelliteInfo* head) {
    CSatelliteInfoPool& pool = satelliteInfoPool();
    while (head) {
        CSatelliteInfo* next = head->next;
        pool.release(head);
        head = next;
    }
}

}  // namespace zozodi
