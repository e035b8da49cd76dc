/*
 * Creates the hierarchy manager as a Hier_manager_impl behind a shared pointer.
 */
#include "navcore/store2/hier_manager.h"

namespace navcore {

Shared_ptr<Hier_manager> make_hier_manager() { return Shared_ptr<Hier_manager>(new Hier_manager_impl); }

}  // namespace navcore
