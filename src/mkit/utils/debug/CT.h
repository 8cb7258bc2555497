#pragma once
// The debug tracer. Writes one line per call to the debug log while MkitSetting::traceMode is on.
//
//   CT::trace("加载失败", id);      // "[Loader/load()] 加载失败 main"
//   CT::scan(); ... CT::scan("boot"); // "[scan] boot : 12 ms"
//
// The caller's tag comes from std::source_location, so `trace` is a class template whose
// constructor takes the values; calling it reads like a function.
#include "mkit/MkitSetting.h"

#include <nlohmann/json.hpp>

#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace mkit::CT {

// "[Class/method()]" of a source location.
std::string callerTag(const std::source_location& loc);
void writeLine(const std::string& line);
std::string formatNumber(double v);

template <class T> void append(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out += std::string_view(v);
    } else if constexpr (std::is_arithmetic_v<T>) {
        out += formatNumber(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        out += v.is_string() ? v.template get<std::string>() : v.dump();
    } else if constexpr (requires(std::ostream & os) { os << v; }) {
        std::ostringstream os;
        os << v;
        out += os.str();
    } else {
        out += "[object]";
    }
}

template <class... A> struct trace {
    trace(const A&... values, const std::source_location& loc = std::source_location::current()) {
        if (!MkitSetting::traceMode)
            return;
        std::string line = callerTag(loc);
        ((line += ' ', append(line, values)), ...);
        writeLine(line);
    }
};
template <class... A> trace(const A&...) -> trace<A...>;

// `trace` of an object's JSON text.
struct traceObj {
    traceObj(const nlohmann::json& obj,
             const std::source_location& loc = std::source_location::current());
};

// With no label: remembers the time. With a label: traces the time since the last remembered one.
void scan(const std::string& label = "");
// "[flag] name" of a function; writes whatever the trace mode.
void scanFunc(const std::string& flag, const std::string& functionName);

} // namespace mkit::CT
