#pragma once
// CSatelliteInfo: one satellite in view, a node of the singly linked list
// that travels beside the fixes (ILocationListener::onSatellites).
//
// Nodes come from one process-wide pool (blocks of five, never given back):
// a provider takes the nodes of one report, calls its listener and returns
// the whole list right after the call, so reports allocate nothing once the
// pool has grown. A report has at least one node; a receiver that names no
// satellite gives a single fresh node (PRN 255).
#include <cstdint>

#include "zozodi/framework/CNodePool.h"

namespace zozodi {

struct CSatelliteInfo {
    static constexpr uint8_t no_prn = 255;
    static constexpr uint8_t no_snr = 255;

    uint8_t prn = no_prn;
    float elevation = -1.0f;  // degrees above the horizon; -1 not available
    float azimuth = -1.0f;    // degrees clockwise from true north; -1 not available
    uint8_t snr = no_snr;     // dB-Hz
    CSatelliteInfo* next = nullptr;

    // The pool's free-list link and its reset to a fresh node.
    CSatelliteInfo* poolLink = nullptr;
    void reset() { *this = CSatelliteInfo(); }
};

using CSatelliteInfoPool = CNodePool<CSatelliteInfo, 5>;

// The process-wide pool, created on first use.
CSatelliteInfoPool& satelliteInfoPool();

// A fresh node from the pool.
CSatelliteInfo* allocateSatelliteInfo();
// Returns every node of the list that starts at `head` to the pool.
void releaseSatelliteList(CSatelliteInfo* head);

}  // namespace zozodi
