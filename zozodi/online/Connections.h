#pragma once
// The connection objects that need no dial-up: none at all, a Bluetooth link
// that the phone keeps, and the system's own network (what a Linux machine
// has: the network is there or not, and the program does not watch it; a
// transfer without one fails in the HTTP client).
#include <atomic>

#include "zozodi/online/IConnection.h"

namespace zozodi {

class CNoConnection final : public IConnection {
public:
    bool create(const std::shared_ptr<IProvider>&) override { return false; }
    bool connect() override { return false; }
    bool disconnect() override { return true; }
    bool isConnected() override { return false; }
};

class CBluetoothConnection final : public IConnection {
public:
    bool create(const std::shared_ptr<IProvider>&) override {
        m_bConnected = true;
        return true;
    }
    bool connect() override { return true; }
    bool disconnect() override {
        m_bConnected = false;
        return true;
    }
    bool isConnected() override { return m_bConnected; }

private:
    std::atomic<bool> m_bConnected{false};
};

class CSystemConnection final : public IConnection {
public:
    bool create(const std::shared_ptr<IProvider>&) override { return true; }
    bool connect() override { return true; }
    bool disconnect() override { return true; }
    bool isConnected() override { return true; }
};

}  // namespace zozodi
