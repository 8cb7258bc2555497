#pragma once
// The tracer for the fuzz build: clang 14 has no std::source_location, and the fuzz targets need
// no traces. Same calls, no output.
#include <nlohmann/json.hpp>

#include <string>

namespace mkit::CT {
template <class... A> struct trace {
    trace(const A&...) {}
};
template <class... A> trace(const A&...) -> trace<A...>;
struct traceObj {
    traceObj(const nlohmann::json&) {}
};
inline std::string formatNumber(double v) {
    return std::to_string(v);
}
inline void scan(const std::string& = "") {}
} // namespace mkit::CT
