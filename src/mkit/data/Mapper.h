#pragma once
// Copies values between untyped objects (decoded replies, table records) and typed records.
#include "mkit/data/Fields.h"

#include <map>
#include <string>

namespace mkit {

struct Mapper {
    // Field name -> type name of every public field the record's class lists.
    static std::map<std::string, std::string> getVariablesMapObj(const Reflectable& target);
    // For every member of data that is not null and names a field of the target: assigns it,
    // converted to the field's type. A member that cannot be converted is traced and skipped.
    static void fillVariables(Reflectable& target, const nlohmann::json& data);
    // For every field of dataTarget's class that the target has too: numbers are copied unless
    // NaN, or 0 while fillNumberZero is false; other values unless null.
    static void fillParaments(Reflectable& target, const Reflectable& dataTarget,
                              bool fillNumberZero = true);
};

} // namespace mkit
