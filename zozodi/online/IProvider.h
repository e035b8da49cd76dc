#pragma once
// A cell provider: how the dial-up connection dials (entry name, modem init
// string with the access point, number, user name, password).
#include <memory>
#include <vector>

#include "zozodi/base/CString.h"

namespace zozodi {

class IProvider {
public:
    virtual ~IProvider() = default;
    virtual CString getName() const = 0;
    virtual CString getInitString() const = 0;
    virtual CString getNumber() const = 0;
    virtual CString getUserName() const = 0;
    virtual CString getPassword() const = 0;

    // The record of that key from "default.cell-providers", or the defaults
    // named by the key. Never null.
    static std::unique_ptr<IProvider> Create(const CString& key);
    // The keys of the file's "Providers", byte-wise sorted.
    static std::vector<CString> getProviderNames();
};

}  // namespace zozodi
