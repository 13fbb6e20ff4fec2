/*
 * Checks, maps and prints an FTP proxy setting; the printed form hides the password.
 */
#include "Kavo/Net/FtpProxy.h"

namespace Kavo::Net {

// Maps ProxyType through ToProxyType first, so an out-of-range number held in it counts as
// disabled.
bool FtpProxy::IsEnabled() const { return ToProxyType(ProxyType) != ProxyTypeNone && !ProxyName.IsEmpty(); }

FtpProxy::ProxyTypeEnum FtpProxy::ToProxyType(std::int32_t value) {
    // Only 1, 2 and 3 keep their number; 0, 4 or -1, for example, all become none.
    return value >= ProxyTypeUserAtHost && value <= ProxyTypeOpen ? static_cast<ProxyTypeEnum>(value)
                                                                   : ProxyTypeNone;
}

CString FtpProxy::GetMaskedPassword() const { return ProxyPassword.IsEmpty() ? CString() : CString("********"); }

CString FtpProxy::ToString() const {
    CString text;
    text.Format("ProxyType = %d, ProxyName = %s, ProxyPort = %d, ProxyUsername = %s, ProxyPassword = %s",
                static_cast<int>(ProxyType), ProxyName, ProxyPort, ProxyUsername, GetMaskedPassword());
    return text;
}

} // namespace Kavo::Net
