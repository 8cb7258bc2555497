/*
 * Seeds the world inside the storage's own preparation step, only while no map exists.
 */
#include "game/game_storage.h"

namespace server {

void GameStorage::prepare(const std::function<void(Store&)>& seed) {
    storage_.prepare([&seed](SqlConnection& db) {
        Store store(db);
        if (store.mapCount() == 0)
            seed(store);
    });
}

} // namespace server
