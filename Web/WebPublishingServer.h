#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Net/FtpProxy.h"
#include "Kavo/Xml/XmlDom.h"

#include <cstdint>

namespace Common::Webbing {

class WebProject;
class WebSettings;

// One FTP target the generated site is uploaded to. A plain value kept in the web
// settings' document as a "server" element; it has no table of its own.
// Both passwords are held only in encrypted form (the text EncryptString gives with the
// default pass phrase) and written to the document that way; the accessors decrypt.
// Single-threaded.
class KTWEB_API WebPublishingServer {
public:
    explicit WebPublishingServer(WebSettings* const settings);
    WebPublishingServer(const WebPublishingServer& other);
    WebPublishingServer& operator=(const WebPublishingServer& other);
    // Virtual, so that a host's derived server may be deleted through this class.
    virtual ~WebPublishingServer();

    // Every value back to its default; the settings and owner references stay.
    void Reset();

    // Writes the twelve attributes onto element (passwords as stored, i.e. encrypted).
    virtual void Store(IXMLDOMElementPtr element) const;
    // Reads the attributes present on node; missing ones leave their field as it is.
    // Raises Kavo::InvalidCastException for a number or boolean that cannot be read.
    void Load(IXMLDOMNodePtr node);

    // The proxy description for the upload: no proxy unless UseProxy is set and the
    // proxy type is not 0; a type other than 1, 2 or 3 gives a proxy of kind none that
    // still carries host, port and account.
    Kavo::Net::FtpProxy GetFtpProxy() const;

    const CString& get_Name() const { return m_name; }
    void put_Name(const CString& value) { m_name = value; }
    const CString& get_Folder() const { return m_folder; }
    void put_Folder(const CString& value) { m_folder = value; }
    const CString& get_Username() const { return m_username; }
    void put_Username(const CString& value) { m_username = value; }
    // Decrypted; empty without calling the cipher when nothing is stored. Raises
    // Kavo::Security::Cryptography::CryptographyException for a damaged stored text.
    CString get_Password() const;
    // Stores the encryption of value (also of an empty value).
    void put_Password(const CString& value);
    std::int32_t get_Port() const { return m_port; }
    void put_Port(std::int32_t value) { m_port = value; }
    bool get_Passive() const { return m_passive; }
    void put_Passive(bool value) { m_passive = value; }
    bool get_UseProxy() const { return m_useProxy; }
    void put_UseProxy(bool value) { m_useProxy = value; }
    std::int32_t get_ProxyType() const { return m_proxyType; }
    void put_ProxyType(std::int32_t value) { m_proxyType = value; }
    const CString& get_ProxyName() const { return m_proxyName; }
    void put_ProxyName(const CString& value) { m_proxyName = value; }
    std::int32_t get_ProxyPort() const { return m_proxyPort; }
    void put_ProxyPort(std::int32_t value) { m_proxyPort = value; }
    const CString& get_ProxyUsername() const { return m_proxyUsername; }
    void put_ProxyUsername(const CString& value) { m_proxyUsername = value; }
    CString get_ProxyPassword() const;
    void put_ProxyPassword(const CString& value);

    // The passwords as stored (encrypted), e.g. to compare or copy without decrypting.
    const CString& get_EncryptedPassword() const { return m_password; }
    const CString& get_EncryptedProxyPassword() const { return m_proxyPassword; }

    WebSettings* GetSettings() const { return m_settings; }
    WebProject* GetOwnerWeb() const { return m_ownerWeb; }
    void SetOwnerWeb(WebProject* const web) { m_ownerWeb = web; }

private:
    void Copy(const WebPublishingServer& other);

    CString m_name;
    CString m_folder;
    CString m_username;
    CString m_password; // encrypted
    std::int32_t m_port = 0;
    bool m_passive = false;
    bool m_useProxy = false;
    std::int32_t m_proxyType = 0;
    CString m_proxyName;
    std::int32_t m_proxyPort = 0;
    CString m_proxyUsername;
    CString m_proxyPassword; // encrypted
    WebProject* m_ownerWeb = nullptr;
    WebSettings* m_settings = nullptr;
};

} // namespace Common::Webbing
