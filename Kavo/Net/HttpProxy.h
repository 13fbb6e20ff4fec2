#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <cstdint>

namespace Kavo::Net {

// The proxy through which HTTP requests go (web settings keep one per project).
// A plain copyable value; the password is held in clear in memory only, and
// ToString never shows it.
struct KTWEB_API HttpProxy {
    enum ProxyTypeEnum : std::int32_t {
        ProxyTypeNone = 0,   // connect directly
        ProxyTypeHttp = 1,   // an HTTP proxy (CONNECT for TLS)
        ProxyTypeSocks4 = 2,
        ProxyTypeSocks5 = 3,
    };

    ProxyTypeEnum ProxyType = ProxyTypeNone;
    CString ProxyName;      // host name or address
    std::int32_t ProxyPort = 0;
    CString ProxyUsername;  // empty: no authentication
    CString ProxyPassword;

    // A proxy type other than none and a host name.
    bool IsEnabled() const { return ProxyType != ProxyTypeNone && !ProxyName.IsEmpty(); }
    // A stand-in for the password in diagnostic texts: "********" when one is set, else empty.
    CString GetMaskedPassword() const;
    // "ProxyType = 1, ProxyName = host, ProxyPort = 8080, ProxyUsername = me, ProxyPassword = ********"
    CString ToString() const;

    friend bool operator==(const HttpProxy&, const HttpProxy&) = default;
};

} // namespace Kavo::Net
