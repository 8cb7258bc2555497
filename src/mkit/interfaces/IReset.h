#pragma once

namespace mkit {

// Something that clears the data it shows.
class IReset {
public:
    virtual ~IReset() = default;
    virtual void reset() = 0;
};

} // namespace mkit
