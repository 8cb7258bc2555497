#pragma once
// Public fields of typed records, listed once per class, by name, with their type and a way to
// read and write them through JSON values (the game's untyped objects).
//
//   struct LevelVo : mkit::Fields<LevelVo> {
//       int exp = 0;
//       std::string name;
//       static void describe(Table& t) { MKIT_FIELD(t, LevelVo, exp); MKIT_FIELD(t, LevelVo, name);
//       }
//   };
//
// Writing converts the way the game needs: a number from its text, a text from a number, a bool
// from either; a null is ignored. A value that cannot be converted throws FieldError.
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace mkit {

class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FieldInfo {
    std::string name;
    std::string type; // "int", "uint", "Number", "String", "Boolean", "Object"
    std::function<nlohmann::json(const void*)> get;
    std::function<void(void*, const nlohmann::json&)> set;
};

namespace detail {
double toNumber(const nlohmann::json& v); // NaN when it does not read as a number
std::string toText(const nlohmann::json& v);
template <class V> void assign(V& field, const nlohmann::json& v) {
    if constexpr (std::is_same_v<V, bool>) {
        if (v.is_boolean())
            field = v.get<bool>();
        else if (v.is_string())
            field = !(v.get<std::string>().empty() || v.get<std::string>() == "false" ||
                      v.get<std::string>() == "0");
        else
            field = toNumber(v) != 0;
    } else if constexpr (std::is_arithmetic_v<V>) {
        double d = toNumber(v);
        if (std::isnan(d)) {
            if constexpr (std::is_floating_point_v<V>) {
                field = static_cast<V>(d);
                return;
            }
            throw FieldError("not a number: " + toText(v));
        }
        if constexpr (std::is_integral_v<V>) {
            if (!std::isfinite(d))
                throw FieldError("not a whole number: " + toText(v));
            // A number the field cannot hold is refused like one that is no number: converting
            // it would be undefined (a reply's 1e20 in an int).
            const double whole = std::trunc(d);
            const double limit = std::ldexp(1.0, std::numeric_limits<V>::digits);
            const double lowest = std::is_signed_v<V> ? -limit : 0.0;
            if (whole < lowest || whole >= limit)
                throw FieldError("out of range: " + toText(v));
            field = static_cast<V>(whole);
        } else {
            field = static_cast<V>(d);
        }
    } else if constexpr (std::is_same_v<V, std::string>) {
        field = toText(v);
    } else if constexpr (std::is_same_v<V, nlohmann::json>) {
        field = v;
    } else {
        field = v.get<V>();
    }
}
template <class V> const char* typeName() {
    if constexpr (std::is_same_v<V, bool>)
        return "Boolean";
    else if constexpr (std::is_integral_v<V> && std::is_unsigned_v<V>)
        return "uint";
    else if constexpr (std::is_integral_v<V>)
        return "int";
    else if constexpr (std::is_floating_point_v<V>)
        return "Number";
    else if constexpr (std::is_same_v<V, std::string>)
        return "String";
    else
        return "Object";
}
} // namespace detail

// A record type that lists its fields. The table is built once per class (inherited fields
// first, when the base's describe() is called from the derived one).
class Reflectable {
public:
    virtual ~Reflectable() = default;
    virtual const std::vector<FieldInfo>& fieldTable() const = 0;
    const FieldInfo* field(const std::string& name) const {
        for (auto& f : fieldTable())
            if (f.name == name)
                return &f;
        return nullptr;
    }
};

template <class Self> class Fields : public Reflectable {
public:
    class Table {
    public:
        template <class C, class V> Table& add(const std::string& name, V C::*member) {
            FieldInfo f;
            f.name = name;
            f.type = detail::typeName<V>();
            f.get = [member](const void* o) {
                const C* self = static_cast<const Self*>(o);
                return nlohmann::json(self->*member);
            };
            f.set = [member](void* o, const nlohmann::json& v) {
                if (v.is_null())
                    return;
                C* self = static_cast<Self*>(o);
                detail::assign(self->*member, v);
            };
            fields.push_back(std::move(f));
            return *this;
        }
        std::vector<FieldInfo> fields;
    };
    static const std::vector<FieldInfo>& table() {
        static const std::vector<FieldInfo> t = [] {
            Table tb;
            Self::describe(tb);
            return tb.fields;
        }();
        return t;
    }
    const std::vector<FieldInfo>& fieldTable() const override { return table(); }
};

#define MKIT_FIELD(table, Class, name) (table).add(#name, &Class::name)

} // namespace mkit
