#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <cstdint>

namespace Kavo::Net {

// The proxy through which an FTP upload connects (publishing servers hand one out).
// The three kinds are the usual FTP proxy logon methods. A plain copyable value;
// the password is held in clear in memory only, and ToString never shows it.
struct KTWEB_API FtpProxy {
    enum ProxyTypeEnum : std::int32_t {
        ProxyTypeNone = 0,        // connect directly
        ProxyTypeUserAtHost = 1,  // log on to the proxy as "USER user@host"
        ProxyTypeSite = 2,        // log on to the proxy, then "SITE host"
        ProxyTypeOpen = 3,        // log on to the proxy, then "OPEN host"
    };

    ProxyTypeEnum ProxyType = ProxyTypeNone;
    CString ProxyName;      // host name or address
    std::int32_t ProxyPort = 0;
    CString ProxyUsername;  // the account on the proxy
    CString ProxyPassword;

    // One of the three kinds and a host name.
    bool IsEnabled() const;
    // Maps a stored number to a kind; anything but 1, 2 or 3 is none.
    static ProxyTypeEnum ToProxyType(std::int32_t value);
    // A stand-in for the password in diagnostic texts: "********" when one is set, else empty.
    CString GetMaskedPassword() const;
    // "ProxyType = 1, ProxyName = host, ProxyPort = 21, ProxyUsername = me, ProxyPassword = ********"
    CString ToString() const;

    friend bool operator==(const FtpProxy&, const FtpProxy&) = default;
};

} // namespace Kavo::Net
