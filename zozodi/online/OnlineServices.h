#pragma once
// The online services' part of the program's start and close.
namespace zozodi {

// Fills the device configuration's slots of the online services (the
// connection manager's Create); before the device data is applied.
void installOnlineServices();
// The online clean-up at exit, after every online worker has ended: the
// connection is taken down and its object released.
void shutdownOnlineServices();

}  // namespace zozodi
