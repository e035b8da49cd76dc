#pragma once
// A page-sized window over a list of counted nodes that the owner keeps.
// Node is any counted type with `CRefPtr<Node> next() const` and
// `CRefPtr<Node> prev() const`.
#include <cstdint>

#include "zozodi/base/CRefPtr.h"

namespace zozodi {

template <class Node>
class CPagedList {
public:
    void setPageStart(const CRefPtr<Node>& node) { m_PageStart = node; }
    const CRefPtr<Node>& pageStart() const { return m_PageStart; }
    void setPageSize(int32_t size) { m_PageSize = size; }
    int32_t pageSize() const { return m_PageSize; }

    // Moves a whole page forward; stays when fewer nodes follow.
    void nextPage() { turn(&Node::next); }
    // Moves a whole page back; stays when fewer nodes precede.
    void prevPage() { turn(&Node::prev); }

private:
    void turn(CRefPtr<Node> (Node::*step)() const) {
        if (!m_PageStart || m_PageSize <= 0) return;
        CRefPtr<Node> node = m_PageStart;
        for (int32_t i = 0; i < m_PageSize; ++i) {
            node = ((*node).*step)();
            if (!node) return;
        }
        m_PageStart = node;
    }

    CRefPtr<Node> m_PageStart;
    int32_t m_PageSize = 0;
};

}  // namespace zozodi
