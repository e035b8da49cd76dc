#pragma once
// Lists the serial ports that may carry a GPS receiver: the names matching
// "COM*" first, then the legacy "GPD*" names. Usage:
//   auto e = CCommPortEnumeratorWin32::create();
//   while (e->isActive() && !e->isEnd()) { use(e->current()); e->next(); }
//   e->close();
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "zozodi/base/CString.h"

namespace zozodi {

class CCommPortEnumeratorWin32 {
public:
    CCommPortEnumeratorWin32() = default;
    virtual ~CCommPortEnumeratorWin32() = default;

    // Allocates and calls first().
    static std::unique_ptr<CCommPortEnumeratorWin32> create();

    // Starts the search with the next pattern; -1 when nothing matches it
    // (the enumerator stays inactive), else 0.
    virtual int first();
    virtual void next();
    virtual void close();

    bool isActive() const { return m_active; }
    bool isEnd() const { return m_end; }
    const CString& current() const { return m_current; }

protected:
    // Kept by first(), next() and close(); enumerators of tests set them too.
    bool m_active = false;
    bool m_end = false;
    CString m_current;

private:
    bool startSearch();

    size_t m_pattern = 0;  // the next pattern to search
    std::vector<std::string> m_found;
    size_t m_index = 0;
    bool m_searching = false;
};

}  // namespace zozodi
