#pragma once
// The online services' part of the program's start and close.
namespace zozodi {

// Fills the device configuration's slots of the online services (the
// connection manager's Create); before the device data is applied.
void installOnlineServices();
// Configures the traffic service from the user's traffic options and puts
// its stop into the orderly close; after the device data is applied.
void startOnlineServices();
// The online clean-up at exit, after every online worker has ended: the
// connection is taken down and its object released.
void shutdownOnlineServices();

}  // namespace zozodi
