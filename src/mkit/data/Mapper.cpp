/*
 * Copies values by field name into a record, either from a JSON object or from another record.
 * Both ways end in the target field's set, so its conversions apply and the two records need not
 * share a class.
 */
#include "mkit/data/Mapper.h"

#include "mkit/utils/debug/CT.h"

#include <cmath>

namespace mkit {

std::map<std::string, std::string> Mapper::getVariablesMapObj(const Reflectable& target) {
    std::map<std::string, std::string> out;
    for (auto& f : target.fieldTable())
        out[f.name] = f.type;
    return out;
}

void Mapper::fillVariables(Reflectable& target, const nlohmann::json& data) {
    if (!data.is_object())
        return;
    for (auto& [name, value] : data.items()) {
        if (value.is_null())
            continue;
        const FieldInfo* f = target.field(name);
        if (!f)
            continue;
        // A value that fails to convert costs only its own field; the loop goes on with the next.
        try {
            f->set(&target, value);
        } catch (const std::exception& e) {
            CT::trace("字段[" + name + "]赋值失败: " + e.what());
        }
    }
}

void Mapper::fillParaments(Reflectable& target, const Reflectable& source, bool fillNumberZero) {
    for (auto& sf : source.fieldTable()) {
        const FieldInfo* tf = target.field(sf.name);
        if (!tf)
            continue;
        nlohmann::json v = sf.get(&source);
        if (v.is_number()) {
            double d = v.get<double>();
            // Only numbers are subject to fillNumberZero: with it off, 0 is passed over, but a
            // false or an empty text is still copied.
            if (std::isnan(d) || (d == 0 && !fillNumberZero))
                continue;
        } else if (v.is_null()) {
            continue;
        }
        try {
            tf->set(&target, v);
        } catch (const std::exception& e) {
            CT::trace("字段[" + sf.name + "]赋值失败: " + e.what());
        }
    }
}

} // namespace mkit
