#pragma once
// Runs its effects one after another on its own target and ends after the last. An empty link
// ends at once, within its start.
#include "common/effect/BaseEffect.h"

#include <vector>

namespace common {

class LinkEffect : public BaseEffect {
public:
    LinkEffect() = default;
    template <class... E> explicit LinkEffect(std::shared_ptr<E>... effects) {
        push(std::move(effects)...);
    }
    template <class... E> void push(std::shared_ptr<E>... effects) {
        (list_.push_back(std::move(effects)), ...);
    }
    const std::vector<std::shared_ptr<BaseEffect>>& effects() const { return list_; }

protected:
    void doEffect() override { next(); }

private:
    void next();
    std::vector<std::shared_ptr<BaseEffect>> list_;
    std::size_t index_ = 0;
};

} // namespace common
