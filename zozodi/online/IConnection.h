#pragma once
// A way to the internet that the connection manager can bring up and take
// down. Objects are shared: the manager hands out counted references, so an
// object replaced by a change of kind lives on until its last holder lets go.
#include <memory>

#include "zozodi/online/IProvider.h"

namespace zozodi {

class IConnection {
public:
    virtual ~IConnection() = default;
    // Prepares the connection for a provider (a dial-up connection also dials).
    virtual bool create(const std::shared_ptr<IProvider>& provider) = 0;
    virtual bool connect() = 0;
    virtual bool disconnect() = 0;
    // May be asked from any thread at any time.
    virtual bool isConnected() = 0;
};

}  // namespace zozodi
