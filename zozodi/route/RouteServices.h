#pragma once
// How map opening reaches the routing controller: after every successful
// opening the engine host hands the controller the voice guidance (making
// the controller on first use), so the first opening, or else the first
// route command, creates it.
#include <functional>

namespace zozodi {

class Audio_sink;
class CMapDataset;
class CRouterMain;

// The step on `host`: `controller` gives the controller (making it on first
// use), `voice` the sink it speaks through.
void installRouterHandOver(CMapDataset& host, std::function<CRouterMain&()> controller,
                           std::function<Audio_sink*()> voice);

// The program's: its host (now, or once it is made), its controller and
// CVoiceGuidance. Called once at start-up.
void installRouteServices();

}  // namespace zozodi
