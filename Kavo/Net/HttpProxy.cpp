/*
 * Masks the password and formats an HTTP proxy setting for diagnostic text.
 */
#include "Kavo/Net/HttpProxy.h"

namespace Kavo::Net {

// Only whether a password is set shows: any password, whatever its length, gives eight asterisks.
CString HttpProxy::GetMaskedPassword() const { return ProxyPassword.IsEmpty() ? CString() : CString("********"); }

CString HttpProxy::ToString() const {
    CString text;
    text.Format("ProxyType = %d, ProxyName = %s, ProxyPort = %d, ProxyUsername = %s, ProxyPassword = %s",
                static_cast<int>(ProxyType), ProxyName, ProxyPort, ProxyUsername, GetMaskedPassword());
    return text;
}

} // namespace Kavo::Net
