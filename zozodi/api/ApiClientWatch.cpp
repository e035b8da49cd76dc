#include "zozodi/api/ApiClientWatch.h"

#include "zozodi/api/CHttpApiSocketHelper.h"

namespace zozodi {
namespace {

thread_local int t_WatchedSocket = -1;
thread_local const std::atomic<bool>* t_ServerStopping = nullptr;

}  // namespace

bool api_client_gone() {
    if (t_ServerStopping && t_ServerStopping->load()) return true;
    return t_WatchedSocket >= 0 && CHttpApiSocketHelper::peerGone(t_WatchedSocket);
}

ApiClientWatch::ApiClientWatch(int socket, const std::atomic<bool>* stopping)
    : m_PreviousSocket(t_WatchedSocket), m_PreviousStopping(t_ServerStopping) {
    t_WatchedSocket = socket;
    t_ServerStopping = stopping;
}

ApiClientWatch::~ApiClientWatch() {
    t_WatchedSocket = m_PreviousSocket;
    t_ServerStopping = m_PreviousStopping;
}

}  // namespace zozodi
