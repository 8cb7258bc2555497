#pragma once

namespace mkit {

// A record that copies its values into another record of its kind.
template <class T> class IDataFiller {
public:
    virtual ~IDataFiller() = default;
    virtual void fillData(T& target) const = 0;
};

} // namespace mkit
