/*
 * Queues the monster jobs first and the hero jobs after them through one callback.
 */
#include "portraits.h"

namespace art {

void addMonsterJobs(const std::string& root, const AddJob& add);
void addHeroJobs(const std::string& root, const AddJob& add);

void addPortraitJobs(const std::string& root, const AddJob& add) {
    addMonsterJobs(root, add);
    addHeroJobs(root, add);
}

} // namespace art
