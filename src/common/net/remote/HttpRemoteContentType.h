#pragma once
// The content types an HttpRemote sets, one per data format.

namespace common {

struct HttpRemoteContentType {
    static constexpr const char* TEXT_XML = "text/xml";
    static constexpr const char* APPLICATION_OCTET_STREAM = "application/octet-stream";
    static constexpr const char* X_WWW_FORM_URLENCODED = "application/x-www-form-urlencoded";
};

} // namespace common
