/*
 * Lends idle readers from a mutex-guarded list, the last returned first, and opens another
 * connection when the list is empty.
 */
#include "storage/sqlite/reader_pool.h"

namespace server {

ReaderPool::Lease ReaderPool::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            std::unique_ptr<Reader> r = std::move(free_.back());
            free_.pop_back();
            return Lease(*this, std::move(r));
        }
    }
    // Opened after the lock is released, so that a slow open does not hold up other requests.
    return Lease(*this, std::make_unique<Reader>(path_));
}

void ReaderPool::giveBack(std::unique_ptr<Reader> reader) {
    if (!reader)
        return;
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(reader));
}

} // namespace server
