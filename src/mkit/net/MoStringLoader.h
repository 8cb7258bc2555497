#pragma once
// Loads a file as UTF-8 text; a leading byte-order mark is dropped.
#include "mkit/net/base/MoLoader.h"

namespace mkit {

class MoStringLoader : public MoLoader {
public:
    void doLoad() override;
    std::any getData() const override { return text_; }
    const std::string& text() const { return text_; }
    void stopLoad() override { stopFetch(); }
    void removeHandler() override {
        stopFetch();
        MoLoader::removeHandler();
    }

private:
    std::string text_;
};

} // namespace mkit
