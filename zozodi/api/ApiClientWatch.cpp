#include "zozodi/api/ApiClientWatch.h"

#include "zozodi/api/CHttpApiSocketHelper.h"

namespace zozodi {
namespace {

thread_local int t_WatchedSocket = -1;

}  // namespace

bool api_client_gone() { return t_WatchedSocket >= 0 && CHttpApiSocketHelper::peerGone(t_WatchedSocket); }

ApiClientWatch::ApiClientWatch(int socket) : m_Previous(t_WatchedSocket) { t_WatchedSocket = socket; }

ApiClientWatch::~ApiClientWatch() { t_WatchedSocket = m_Previous; }

}  // namespace zozodi
