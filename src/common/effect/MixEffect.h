#pragma once
// Runs its effects at once on its own target and ends when the slowest has ended. An empty mix
// ends at once, within its start (it has nothing to wait for).
#include "common/effect/BaseEffect.h"

#include <vector>

namespace common {

class MixEffect : public BaseEffect {
public:
    MixEffect() = default;
    template <class... E> explicit MixEffect(std::shared_ptr<E>... effects) {
        push(std::move(effects)...);
    }
    template <class... E> void push(std::shared_ptr<E>... effects) {
        (list_.push_back(std::move(effects)), ...);
    }
    const std::vector<std::shared_ptr<BaseEffect>>& effects() const { return list_; }

protected:
    void doEffect() override;

private:
    void oneDone();
    std::vector<std::shared_ptr<BaseEffect>> list_;
    std::size_t count_ = 0;
};

} // namespace common
