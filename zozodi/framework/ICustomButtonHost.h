#pragma once
// What the custom-button bar of the map screen offers the application
// object. The bar's factory stores its host in the application object's
// field; the application object clears the field when it closes. Called on
// the main thread only.
#include "zozodi/framework/CCustomButtonDesc.h"

namespace zozodi {

class ICustomButtonHost {
public:
    virtual ~ICustomButtonHost() = default;
    // The button's index on the bar; -1 when it cannot be added (its id is
    // taken, for example).
    virtual int addButton(const CCustomButtonDesc& button, const CString& insertBeforeId) = 0;
    // Nothing when there is no such button.
    virtual void removeButton(const CString& buttonId) = 0;
};

}  // namespace zozodi
