/*
 * doLoad passes startFetch a function that moves the arrived bytes into bytes_; getData hands out
 * a copy of them, while bytes() gives a reference.
 */
#pragma once
// Loads a file as raw bytes.
#include "mkit/net/base/MoLoader.h"

namespace mkit {

class MoByteLoader : public MoLoader {
public:
    void doLoad() override {
        startFetch([this](std::string bytes) { bytes_ = std::move(bytes); });
    }
    std::any getData() const override { return bytes_; }
    const std::string& bytes() const { return bytes_; }
    void stopLoad() override { stopFetch(); }
    void removeHandler() override {
        stopFetch();
        MoLoader::removeHandler();
    }

private:
    std::string bytes_;
};

} // namespace mkit
