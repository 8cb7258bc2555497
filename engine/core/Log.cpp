/*
 * Sends each message to one process-wide sink or, while that is empty, to stderr as a line such as
 * "[error] text".
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {
namespace {
LogSink& sink() {
    // Built on first use, so logging works even while other globals are being constructed.
    static LogSink s;
    return s;
}
const char* levelName(LogLevel l) {
    switch (l) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "";
}
} // namespace

void log(LogLevel level, std::string_view message) {
    if (auto& s = sink()) {
        s(level, message);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(message.size()),
                 message.data());
}

LogSink setLogSink(LogSink s) {
    LogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

LogCapture::LogCapture() {
    previous_ = setLogSink([this](LogLevel, std::string_view m) {
        text_.append(m);
        text_.push_back('\n');
    });
}

// Captures nest: each puts back the sink it replaced, so the inner one must end first.
LogCapture::~LogCapture() {
    setLogSink(std::move(previous_));
}

} // namespace engine
