#pragma once
// The online services' part of the program's start and close.
namespace zozodi {

class CMainJamTransfer;
class JamSettings;

// Fills the device configuration's slots of the online services (the
// connection manager's Create); before the device data is applied.
void installOnlineServices();
// Configures the traffic service from the user's traffic options and puts
// its stop into the orderly close; after the device data is applied.
void startOnlineServices();
// The user's traffic options into the service, in their order: free jams,
// region, update period (0 or less: a minute).
void configureTrafficService(JamSettings& settings, CMainJamTransfer& service);
// The online clean-up at exit, after every online worker has ended: the
// connection is taken down and its object released.
void shutdownOnlineServices();

}  // namespace zozodi
