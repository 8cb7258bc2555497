#pragma once

namespace mkit {

// Something that releases everything it holds.
class IDispose {
public:
    virtual ~IDispose() = default;
    virtual void dispose() = 0;
};

} // namespace mkit
