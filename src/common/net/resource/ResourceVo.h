#pragma once
// One entry of the resource list, with its loaded content.
#include "mkit/interfaces/IDispose.h"

#include <any>
#include <cstdint>
#include <string>

namespace common {

class ResourceVo : public mkit::IDispose {
public:
    std::string id;
    std::string src;
    std::string type;
    std::int32_t size = 0; // bytes; replaced by the real total once a load reports one
    std::int32_t loadwhenstart = 0;
    std::string team;
    std::string param;
    std::int32_t retryCount = 0; // failed attempts that were retried; never reset

    bool loaded() const { return loaded_; }
    // The first value wins: once loaded, further writes are ignored.
    const std::any& data() const { return data_; }
    void setData(std::any v) {
        if (loaded_)
            return;
        data_ = std::move(v);
        loaded_ = true;
    }
    template <class T> const T* dataIf() const { return std::any_cast<T>(&data_); }
    bool failed() const { return failed_; }
    void setFailed(bool v) { failed_ = v; }

    void removeData() {
        data_.reset();
        loaded_ = false;
    }
    void dispose() override {
        data_.reset();
        loaded_ = false;
        failed_ = false;
    }

private:
    bool loaded_ = false;
    std::any data_;
    bool failed_ = false;
};

} // namespace common
