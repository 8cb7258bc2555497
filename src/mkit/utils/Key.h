#pragma once
// Watches one key on the stage and sends its own "keyDown" / "keyUp" KeyEvents.
//
// A press counts when its code is the watched one, the key is not down yet, `lock` is off and the
// modifiers the Key asks for are held (others do not matter), so auto-repeat yields one "keyDown".
// A release counts when the code matches and `lock` is off, whatever the modifiers.
//
// Listens on StageDriver::stage() (bubbling phase, so keys typed into a focused field reach it
// too). The stage does not keep the Key alive: once the Key is gone, its stage listeners are
// skipped and dropped. `dispose()` stops the listening at once.
#include "engine/event/EventDispatcher.h"
#include "mkit/interfaces/IDispose.h"

#include <cstdint>
#include <memory>

namespace engine {
class Stage;
}

namespace mkit {

class Key : public engine::EventDispatcher, public IDispose {
public:
    // Throws "[Key]使用Key类需要先安装StageDriver" when the stage driver has no stage.
    explicit Key(std::uint32_t code, bool ctrlKey = false, bool shiftKey = false);
    ~Key() override;

    void down();
    void up();
    void dispose() override;

    std::uint32_t keycode;
    bool isdown = false;
    bool ctrlKey;
    bool shiftKey;
    bool lock = false;

private:
    void onKeyDown(engine::Event& e);
    void onKeyUp(engine::Event& e);

    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::weak_ptr<engine::Stage> stage_;
    engine::EventDispatcher::Listener downFn_, upFn_;
};

} // namespace mkit
