#pragma once
// The log captured with the client's debug trace switched on for as long as the capture lives,
// then put back as it was. A test that reads traces uses this rather than a bare LogCapture, so
// that it reads them whatever the build's default (a release build traces nothing).
#include "engine/core/Log.h"
#include "mkit/MkitSetting.h"

namespace fixtures {

class TraceCapture : public engine::LogCapture {
public:
    TraceCapture() : was_(mkit::MkitSetting::traceMode) { mkit::MkitSetting::traceMode = true; }
    ~TraceCapture() { mkit::MkitSetting::traceMode = was_; }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

private:
    bool was_;
};

} // namespace fixtures
