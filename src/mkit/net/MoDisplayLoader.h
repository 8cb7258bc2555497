#pragma once
// Loads display content: a picture (PNG, JPEG, GIF) becomes a Bitmap; a skin library registers
// its symbols in the application's class space and yields its root container.
#include "engine/display/DisplayObject.h"
#include "mkit/net/base/MoLoader.h"

namespace mkit {

class MoDisplayLoader : public MoLoader {
public:
    void doLoad() override;
    // The loaded root display object (engine::Bitmap or the library's root), as
    // std::shared_ptr<engine::DisplayObject>.
    std::any getData() const override { return content_; }
    const std::shared_ptr<engine::DisplayObject>& content() const { return content_; }
    void stopLoad() override { stopFetch(); }
    void removeHandler() override {
        stopFetch();
        MoLoader::removeHandler();
    }

private:
    std::shared_ptr<engine::DisplayObject> content_;
};

} // namespace mkit
