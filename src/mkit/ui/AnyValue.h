#pragma once
// One value of any type: what a component shows (`UIComponent::data`), the entries of a list.
//
//   AnyValue v = 3;  v.as<int>();          // a pointer to the 3, nullptr for another type
//   AnyValue r = std::make_shared<UserVo>();  // a record, shared
//
// Copies share the value. Two values are equal when they hold the same type and that type's ==
// says so (numbers, texts, JSON; a record held by shared_ptr is equal to itself only). A value of
// a type without == is equal only to its own copies. The empty value equals only the empty value.
// Text pointers are kept as std::string.
#include <nlohmann/json.hpp>

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace mkit {

class AnyValue {
public:
    AnyValue() = default;
    AnyValue(std::nullptr_t) {}
    template <class T, class D = std::decay_t<T>>
    requires(!std::is_same_v<D, AnyValue> && !std::is_same_v<D, std::nullptr_t>)
        AnyValue(T&& value) {
        if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>)
            holder_ = std::make_shared<Holder<std::string>>(textOfPointer(value));
        else
            holder_ = std::make_shared<Holder<D>>(std::forward<T>(value));
    }

    bool hasValue() const { return holder_ != nullptr; }
    // The value as a T, or nullptr when it holds something else (or nothing).
    template <class T> const T* as() const {
        auto* h = dynamic_cast<const Holder<T>*>(holder_.get());
        return h ? &h->value : nullptr;
    }
    const std::type_info& type() const { return holder_ ? holder_->type() : typeid(void); }

    bool operator==(const AnyValue& o) const {
        if (holder_ == o.holder_)
            return true;
        return holder_ && o.holder_ && holder_->equals(*o.holder_);
    }

    // The value as text: "null" for none, numbers in their shortest decimal form, texts as they
    // are, JSON as its text (a JSON text without quotes), anything else "[object]".
    std::string toText() const { return holder_ ? holder_->text() : "null"; }

private:
    struct Base {
        virtual ~Base() = default;
        virtual bool equals(const Base& o) const = 0;
        virtual std::string text() const = 0;
        virtual const std::type_info& type() const = 0;
    };
    template <class T> struct Holder : Base {
        template <class U> explicit Holder(U&& v) : value(std::forward<U>(v)) {}
        T value;
        bool equals(const Base& o) const override {
            if constexpr (std::equality_comparable<T>) {
                auto* h = dynamic_cast<const Holder*>(&o);
                return h && static_cast<bool>(value == h->value);
            } else {
                return this == &o;
            }
        }
        std::string text() const override { return textOf(value); }
        const std::type_info& type() const override { return typeid(T); }
    };
    static std::string numberText(double v);
    static std::string textOfPointer(const char* p) { return p ? std::string(p) : std::string(); }
    template <class T> static std::string textOf(const T& v) {
        if constexpr (std::is_same_v<T, bool>)
            return v ? "true" : "false";
        else if constexpr (std::is_arithmetic_v<T>)
            return numberText(static_cast<double>(v));
        else if constexpr (std::is_same_v<T, std::string>)
            return v;
        else if constexpr (std::is_same_v<T, nlohmann::json>)
            return v.is_string()
                       ? v.template get<std::string>()
                       : (v.is_number() ? numberText(v.template get<double>()) : v.dump());
        else
            return "[object]";
    }

    std::shared_ptr<const Base> holder_;
};

} // namespace mkit
