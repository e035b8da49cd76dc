#include "platform/tls.h"

#include <pthread.h>

namespace platform {

Tls_slot tls_alloc() {
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0) return tls_out_of_indexes;
    // A key equal to our "no slot" value would be indistinguishable from failure.
    if (key == tls_out_of_indexes) {
        pthread_key_delete(key);
        return tls_out_of_indexes;
    }
    return key;
}

bool tls_free(Tls_slot slot) { return slot != tls_out_of_indexes && pthread_key_delete(slot) == 0; }

bool tls_set_value(Tls_slot slot, void* value) {
    return slot != tls_out_of_indexes && pthread_setspecific(slot, value) == 0;
}

void* tls_get_value(Tls_slot slot) { return slot == tls_out_of_indexes ? nullptr : pthread_getspecific(slot); }

}  // namespace platform
