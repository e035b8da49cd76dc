#pragma once
// The online services' part of the program's start and close.
namespace zozodi {

class CMainJamTransfer;
class JamSettings;

// Fills the device configuration's slots of the online services (the
// connection manager's Create); before the device data is applied.
void installOnlineServices();
// Lets the track upload record the fixes and puts the online workers' stops
// into the orderly close (a second stop of a worker that the application
// object ended does nothing); after the device data is applied.
void startOnlineServices();
// The user's traffic options into the service, in their order: free jams,
// region, update period (0 or less: a minute).
void configureTrafficService(JamSettings& settings, CMainJamTransfer& service);
// The online clean-up at exit, after every online worker has ended: the
// connection is taken down and its object released.
void shutdownOnlineServices();

}  // namespace zozodi
