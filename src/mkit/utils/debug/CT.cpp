/*
 * Formats debug lines and hands them to the engine's log at debug level. traceObj and scan() check
 * the trace mode themselves, while writeLine() and scanFunc() write regardless. scan() keeps its
 * start times on one process-wide stack, so a labelled call closes the most recent unlabelled one
 * and timings can nest.
 */
#include "mkit/utils/debug/CT.h"

#include "engine/core/Log.h"
#include "engine/core/Loop.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace mkit::CT {
namespace {
std::vector<double>& starts() {
    static std::vector<double> s;
    return s;
}
double nowMs() {
    if (engine::Loop::exists())
        return engine::Loop::current().now();
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Works on the signature text: "void mkit::Csv::sort(int)" is cut at the parenthesis, then after
// the last space, giving class Csv and method sort. A free function leaves the class part empty,
// as in "[/main()]".
std::string callerTag(const std::source_location& loc) {
    // "void ns::Class::method(args)" -> "[Class/method()]"
    std::string f = loc.function_name();
    auto paren = f.find('(');
    std::string head = f.substr(0, paren);
    auto space = head.rfind(' ');
    if (space != std::string::npos)
        head = head.substr(space + 1);
    std::string method = head, cls;
    auto sep = head.rfind("::");
    if (sep != std::string::npos) {
        method = head.substr(sep + 2);
        std::string scope = head.substr(0, sep);
        auto sep2 = scope.rfind("::");
        cls = sep2 == std::string::npos ? scope : scope.substr(sep2 + 2);
    }
    return "[" + cls + "/" + method + "()]";
}

void writeLine(const std::string& line) {
    engine::log(engine::LogLevel::Debug, line);
}

std::string formatNumber(double v) {
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Infinity" : "-Infinity";
    // Whole values print without a fraction or exponent, 12.0 as "12". The bound keeps them to 15
    // digits, which fits the buffer.
    if (v == std::floor(v) && std::abs(v) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    char buf[32];
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 prints as "0.3".
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

traceObj::traceObj(const nlohmann::json& obj, const std::source_location& loc) {
    if (!MkitSetting::traceMode)
        return;
    writeLine(callerTag(loc) + " " + obj.dump());
}

void scan(const std::string& label) {
    if (!MkitSetting::traceMode)
        return;
    auto& s = starts();
    if (label.empty()) {
        s.push_back(nowMs());
        return;
    }
    // A label without a remembered start is still written, just without a time.
    if (s.empty()) {
        writeLine("[scan] " + label);
        return;
    }
    double elapsed = nowMs() - s.back();
    s.pop_back();
    writeLine("[scan] " + label + " : " + formatNumber(std::round(elapsed)) + " ms");
}

void scanFunc(const std::string& flag, const std::string& functionName) {
    writeLine("[" + flag + "] " + functionName);
}

} // namespace mkit::CT
