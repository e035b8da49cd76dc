/*
 * Keeps per-thread pointers to the served request's socket, the server's stop flag and the parking
 * slot, which the free functions read. A watch sets them for its lifetime and restores the
 * replaced values, so watches nest. An unwatched thread is never gone and cannot park.
 */
#include "zozodi/api/ApiClientWatch.h"

#include "zozodi/api/CHttpApiSocketHelper.h"

namespace zozodi {
namespace {

thread_local int t_WatchedSocket = -1;
thread_local const std::atomic<bool>* t_ServerStopping = nullptr;
thread_local std::optional<ApiParkedWait>* t_Parking = nullptr;

}  // namespace

bool api_client_gone() {
    if (t_ServerStopping && t_ServerStopping->load()) return true;
    return t_WatchedSocket >= 0 && CHttpApiSocketHelper::peerGone(t_WatchedSocket);
}

// A slot that already holds a wait refuses a second one, so one request parks at most once.
bool api_can_park() { return t_Parking != nullptr && !t_Parking->has_value(); }

void api_park(ApiParkedWait wait) {
    if (api_can_park()) t_Parking->emplace(std::move(wait));
}

ApiClientWatch::ApiClientWatch(int socket, const std::atomic<bool>* stopping,
                               std::optional<ApiParkedWait>* parking)
    : m_PreviousSocket(t_WatchedSocket), m_PreviousStopping(t_ServerStopping), m_PreviousParking(t_Parking) {
    t_WatchedSocket = socket;
    t_ServerStopping = stopping;
    t_Parking = parking;
}

ApiClientWatch::~ApiClientWatch() {
    t_WatchedSocket = m_PreviousSocket;
    t_ServerStopping = m_PreviousStopping;
    t_Parking = m_PreviousParking;
}

}  // namespace zozodi
