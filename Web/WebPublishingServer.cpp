/*
 * Holds the settings of one FTP upload target and moves them to and from the attributes of an XML
 * element, keeping both passwords encrypted in memory and in the document. Store writes every
 * field as it is held; Load reads back only the attributes that are present, so a server that was
 * reset first, as the constructor does, keeps defaults for any attribute the element lacks. The
 * password accessors are the only code here that runs the cipher, and GetFtpProxy uses the
 * decrypting accessor to build the proxy for an upload. Copies share the settings and owner
 * pointers with their source rather than owning them.
 */
#include "Web/WebPublishingServer.h"

#include "Kavo/Convert.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Web/WebSettings.h"

namespace Common::Webbing {
namespace {

using Kavo::Security::Cryptography::Simple;

// Unlike Decrypt it has no shortcut for an empty text; the cipher is called for every value.
CString Encrypt(const CString& clearText) { return Simple::EncryptString(clearText, Simple::DefaultPassPhrase()); }

// An empty stored text means no password was set (after Reset or with a missing attribute), so it
// is returned as empty without calling the cipher.
CString Decrypt(const CString& stored) {
    if (stored.IsEmpty()) return CString();
    return Simple::DecryptString(stored, Simple::DefaultPassPhrase());
}

// Leaves field untouched when the attribute is absent, which is how Load keeps defaults or earlier
// values for documents that lack an attribute.
void ReadText(const IXMLDOMNodePtr& node, const char* name, CString& field) {
    if (node.HasAttribute(name)) field = node.GetAttributeText(name);
}

void ReadInt(const IXMLDOMNodePtr& node, const char* name, std::int32_t& field) {
    // The text goes through a variant conversion, so a value that is not a number raises rather
    // than being read as some fallback number.
    if (node.HasAttribute(name)) field = Kavo::Convert::ToInt(_variant_t(node.GetAttributeText(name)));
}

void ReadBool(const IXMLDOMNodePtr& node, const char* name, bool& field) {
    if (node.HasAttribute(name)) field = Kavo::Convert::ToBoolean(_variant_t(node.GetAttributeText(name)));
}

} // namespace

// The owner web is taken from settings only here; with null settings both pointers stay null.
WebPublishingServer::WebPublishingServer(WebSettings* const settings)
    : m_ownerWeb(settings ? settings->GetOwnerWeb() : nullptr), m_settings(settings) {
    Reset();
}

// Copy assigns every member, including the settings and owner pointers, which are then shared with
// other.
WebPublishingServer::WebPublishingServer(const WebPublishingServer& other) { Copy(other); }

WebPublishingServer& WebPublishingServer::operator=(const WebPublishingServer& other) {
    if (this != &other) Copy(other);
    return *this;
}

WebPublishingServer::~WebPublishingServer() = default;

void WebPublishingServer::Copy(const WebPublishingServer& other) {
    m_name = other.m_name;
    m_folder = other.m_folder;
    m_username = other.m_username;
    m_password = other.m_password;
    m_port = other.m_port;
    m_passive = other.m_passive;
    m_useProxy = other.m_useProxy;
    m_proxyType = other.m_proxyType;
    m_proxyName = other.m_proxyName;
    m_proxyPort = other.m_proxyPort;
    m_proxyUsername = other.m_proxyUsername;
    m_proxyPassword = other.m_proxyPassword;
    m_ownerWeb = other.m_ownerWeb;
    m_settings = other.m_settings;
}

void WebPublishingServer::Reset() {
    m_name.Empty();
    m_folder.Empty();
    m_username.Empty();
    m_password.Empty();
    // Port 0 and proxy type 0 are the defaults; proxy type 0 makes GetFtpProxy return no proxy.
    m_port = 0;
    m_passive = false;
    m_useProxy = false;
    m_proxyType = 0;
    m_proxyName.Empty();
    m_proxyPort = 0;
    m_proxyUsername.Empty();
    m_proxyPassword.Empty();
}

void WebPublishingServer::Store(IXMLDOMElementPtr element) const {
    element.SetAttribute("name", m_name);
    element.SetAttribute("folder", m_folder);
    element.SetAttribute("username", m_username);
    // m_password is already cipher text, so the document holds the encrypted form and Load reads
    // it back unchanged.
    element.SetAttribute("password", m_password);
    element.SetAttribute("port", m_port);
    element.SetAttribute("passive", m_passive);
    element.SetAttribute("useProxy", m_useProxy);
    element.SetAttribute("proxyType", m_proxyType);
    element.SetAttribute("proxyName", m_proxyName);
    element.SetAttribute("proxyPort", m_proxyPort);
    element.SetAttribute("proxyUsername", m_proxyUsername);
    element.SetAttribute("proxyPassword", m_proxyPassword);
}

void WebPublishingServer::Load(IXMLDOMNodePtr node) {
    ReadText(node, "name", m_name);
    ReadText(node, "folder", m_folder);
    ReadText(node, "username", m_username);
    // Read without decrypting, since the attribute holds the same encrypted form that m_password
    // keeps.
    ReadText(node, "password", m_password);
    ReadInt(node, "port", m_port);
    ReadBool(node, "passive", m_passive);
    ReadBool(node, "useProxy", m_useProxy);
    ReadInt(node, "proxyType", m_proxyType);
    ReadText(node, "proxyName", m_proxyName);
    ReadInt(node, "proxyPort", m_proxyPort);
    ReadText(node, "proxyUsername", m_proxyUsername);
    ReadText(node, "proxyPassword", m_proxyPassword);
}

Kavo::Net::FtpProxy WebPublishingServer::GetFtpProxy() const {
    Kavo::Net::FtpProxy proxy;
    // Either condition gives a default-constructed proxy; e.g. UseProxy true with type 0 still
    // means no proxy, and the stored name, port and account are not used.
    if (!m_useProxy || m_proxyType == 0) return proxy;
    proxy.ProxyType = Kavo::Net::FtpProxy::ToProxyType(m_proxyType);
    proxy.ProxyName = m_proxyName;
    proxy.ProxyPort = m_proxyPort;
    proxy.ProxyUsername = m_proxyUsername;
    // Decrypts here, so a damaged stored proxy password makes GetFtpProxy raise the cryptography
    // exception.
    proxy.ProxyPassword = get_ProxyPassword();
    return proxy;
}

// Each call decrypts anew; no clear text is cached in the object.
CString WebPublishingServer::get_Password() const { return Decrypt(m_password); }
void WebPublishingServer::put_Password(const CString& value) { m_password = Encrypt(value); }
CString WebPublishingServer::get_ProxyPassword() const { return Decrypt(m_proxyPassword); }
void WebPublishingServer::put_ProxyPassword(const CString& value) { m_proxyPassword = Encrypt(value); }

} // namespace Common::Webbing
