#pragma once
// Return codes of the search-tree engine. Callers treat every code other
// than RCOK as a failed check.
#include <cstdint>

namespace navcore {

using Gist_rc = std::uint32_t;

constexpr Gist_rc RCOK = 0;
constexpr Gist_rc RC_PAGE_NOT_PINNED = 0x80005;
// A cursor kind has nothing more to return; turned into eof by the fetch.
constexpr Gist_rc RC_END_OF_SEARCH = 0x80014;
// An entry index outside the node, or an inner entry without a child.
constexpr Gist_rc RC_BAD_ENTRY = 0x8001D;
constexpr Gist_rc RC_NODE_FULL = 0x80023;
// A node that cannot belong to a sound tree: malformed header or records,
// a level that is not its parent's minus one, a node reached twice in one
// search, a page too small for a node, or a search whose stack or queue
// would pass its bound. The search fails
// rather than loop or overflow.
constexpr Gist_rc RC_BAD_NODE = 0x80024;

}  // namespace navcore
