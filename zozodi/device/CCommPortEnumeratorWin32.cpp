/*
 * Lists serial port names one prefix pattern at a time. startSearch fills a list with the
 * platform's ports for the next pattern, and next() walks that list, moving on to the following
 * pattern when it runs out. isEnd turns true only on the next() call made after the last name was
 * current.
 */
#include "zozodi/device/CCommPortEnumeratorWin32.h"

namespace zozodi {
namespace {

const char* const patterns[] = {"COM", "GPD"};
constexpr size_t pattern_count = 2;

}  // namespace

std::unique_ptr<CCommPortEnumeratorWin32> CCommPortEnumeratorWin32::create() {
    auto e = std::make_unique<CCommPortEnumeratorWin32>();
    e->first();
    return e;
}

bool CCommPortEnumeratorWin32::startSearch() {
    m_found.clear();
    m_index = 0;
    // The prefix match is case-sensitive. m_pattern advances even when nothing matches, so each
    // pattern is tried once.
    std::string prefix = patterns[m_pattern++];
    for (auto& port : platform::list_serial_ports())
        if (port.name.compare(0, prefix.size(), prefix) == 0) m_found.push_back(port.name);
    m_searching = !m_found.empty();
    if (m_searching) m_current = CString::fromBytes(m_found[m_index++]);
    return m_searching;
}

int CCommPortEnumeratorWin32::first() {
    // Without a "COM*" port the second pattern is searched at once.
    while (m_pattern < pattern_count) {
        if (startSearch()) {
            m_active = true;
            return 0;
        }
    }
    return -1;
}

// With ports COM1 and GPD0, first() makes COM1 current. The first next() finds no more COM names
// and searches GPD, making GPD0 current, and the next call after that sets m_end.
void CCommPortEnumeratorWin32::next() {
    if (!m_active || m_end) return;
    if (m_index < m_found.size()) {
        m_current = CString::fromBytes(m_found[m_index++]);
        return;
    }
    m_searching = false;
    if (m_pattern >= pattern_count || !startSearch()) m_end = true;
}

// Leaves m_active and m_end as they were.
void CCommPortEnumeratorWin32::close() {
    m_searching = false;
    m_found.clear();
}

}  // namespace zozodi
