// Publishing servers: defaults, encrypted passwords, the "server" element, the FTP proxy,
// and the servers' trip through the settings document of a real project.
#include "Web/Project/WebProjectFixture.h"

#include "Kavo/Convert.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Web/WebProject.h"
#include "Web/WebPublishingServer.h"
#include "Web/WebSettings.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using Common::Webbing::WebProject;
using Common::Webbing::WebPublishingServer;
using Common::Webbing::WebSettings;
using Kavo::Net::FtpProxy;
using Kavo::Security::Cryptography::CryptographyException;

namespace {

// NewElement replaces the caller's document with a fresh one whose root is a single "server"
// element, and returns that element. The document is passed by reference so it stays alive and can
// be serialized after Store.
IXMLDOMElementPtr NewElement(IXMLDOMDocumentPtr& document) {
    document = Kavo::Xml::XmlHelper::GetDomDocument();
    IXMLDOMElementPtr element = document.CreateElement("server");
    document.AppendChild(element);
    return element;
}

// ParseServer returns the root "server" node of the parsed text, which is the node shape Load
// reads.
IXMLDOMNodePtr ParseServer(const char* xml) {
    return Kavo::Xml::XmlHelper::LoadDomDocumentFromString(xml).SelectSingleNode("/server");
}

TEST(WebPublishingServerTest, NewServerHasDefaultsAndNoProxy) {
    // A server with no settings owner still works on its own for these value tests.
    const WebPublishingServer server(nullptr);
    EXPECT_EQ(server.get_Name(), "");
    EXPECT_EQ(server.get_Folder(), "");
    EXPECT_EQ(server.get_Username(), "");
    EXPECT_EQ(server.get_Password(), "");
    EXPECT_EQ(server.get_EncryptedPassword(), "");
    EXPECT_EQ(server.get_Port(), 0);
    EXPECT_FALSE(server.get_Passive());
    EXPECT_FALSE(server.get_UseProxy());
    EXPECT_EQ(server.get_ProxyType(), 0);
    // With UseProxy off, the proxy is a default-built one, compared as a whole.
    EXPECT_EQ(server.GetFtpProxy(), FtpProxy());
}

TEST(WebPublishingServerTest, PasswordsAreHeldAndWrittenEncrypted) {
    WebPublishingServer server(nullptr);
    // The setters hold only the encrypted form. The getters decrypt on each call, which is why the
    // encrypted text never shows the plain password.
    server.put_Password("s3cret");
    server.put_ProxyPassword("proxy-pw");
    EXPECT_EQ(server.get_Password(), "s3cret");
    EXPECT_EQ(server.get_ProxyPassword(), "proxy-pw");
    EXPECT_EQ(server.get_EncryptedPassword().Find("s3cret"), -1);

    IXMLDOMDocumentPtr document;
    // Store writes the encrypted forms, so neither plain password appears in the element's XML.
    server.Store(NewElement(document));
    const CString xml = document.GetXml();
    EXPECT_EQ(xml.Find("s3cret"), -1) << xml;
    EXPECT_EQ(xml.Find("proxy-pw"), -1) << xml;

    // An empty password is encrypted too, and reads back empty.
    server.put_Password("");
    EXPECT_FALSE(server.get_EncryptedPassword().IsEmpty());
    EXPECT_EQ(server.get_Password(), "");

    // A stored text that is not ours is a failure of the cipher, not a silent value.
    WebPublishingServer damaged(nullptr);
    // Load copies the attribute as cipher text without checking it. Decryption runs only in
    // get_Password, so the failure surfaces there and not in Load.
    damaged.Load(ParseServer("<server password='plain text'/>"));
    EXPECT_THROW(damaged.get_Password(), CryptographyException);
}

TEST(WebPublishingServerTest, ElementRoundTripKeepsEveryValueAndTheCipherText) {
    WebPublishingServer server(nullptr);
    server.put_Name("Live");
    server.put_Folder("/htdocs/site");
    server.put_Username("deploy");
    server.put_Password("pw");
    server.put_Port(2121);
    server.put_Passive(true);
    server.put_UseProxy(true);
    server.put_ProxyType(2);
    server.put_ProxyName("proxy.example");
    server.put_ProxyPort(8021);
    server.put_ProxyUsername("puser");
    server.put_ProxyPassword("ppw");

    IXMLDOMDocumentPtr document;
    IXMLDOMElementPtr element = NewElement(document);
    server.Store(element);
    const std::vector<CString> expectedOrder{"name",      "folder",    "username",  "password",
                                             "port",      "passive",   "useProxy",  "proxyType",
                                             "proxyName", "proxyPort", "proxyUsername", "proxyPassword"};
    // The attributes are written in this fixed order, and all twelve are present even where a
    // value is empty.
    EXPECT_EQ(element.GetAttributeNames(), expectedOrder);
    EXPECT_EQ(element.GetAttributeText("port"), "2121");
    // Numbers are written as decimal text and booleans as "true" or "false".
    EXPECT_EQ(element.GetAttributeText("passive"), "true");

    // Through text, as the settings document carries it.
    WebPublishingServer loaded(nullptr);
    // The document is serialized and parsed again, so values must survive the trip through text,
    // not only the DOM.
    loaded.Load(Kavo::Xml::XmlHelper::LoadDomDocumentFromString(document.GetXml()).SelectSingleNode("/server"));
    EXPECT_EQ(loaded.get_Name(), "Live");
    EXPECT_EQ(loaded.get_Folder(), "/htdocs/site");
    EXPECT_EQ(loaded.get_Username(), "deploy");
    // Load keeps the stored cipher text byte for byte instead of encrypting the password again.
    EXPECT_EQ(loaded.get_EncryptedPassword(), server.get_EncryptedPassword());
    EXPECT_EQ(loaded.get_EncryptedProxyPassword(), server.get_EncryptedProxyPassword());
    EXPECT_EQ(loaded.get_Password(), "pw");
    EXPECT_EQ(loaded.get_Port(), 2121);
    EXPECT_TRUE(loaded.get_Passive());
    EXPECT_TRUE(loaded.get_UseProxy());
    EXPECT_EQ(loaded.get_ProxyType(), 2);
    EXPECT_EQ(loaded.get_ProxyName(), "proxy.example");
    EXPECT_EQ(loaded.get_ProxyPort(), 8021);
    EXPECT_EQ(loaded.get_ProxyUsername(), "puser");
    EXPECT_EQ(loaded.get_ProxyPassword(), "ppw");

    // Copies carry the cipher text, not a new encryption.
    WebPublishingServer copy(loaded);
    EXPECT_EQ(copy.get_EncryptedPassword(), loaded.get_EncryptedPassword());
    // Assigning a server to itself keeps its values.
    copy = copy;
    EXPECT_EQ(copy.get_Name(), "Live");
    WebPublishingServer assigned(nullptr);
    assigned = loaded;
    EXPECT_EQ(assigned.get_EncryptedProxyPassword(), loaded.get_EncryptedProxyPassword());
}

TEST(WebPublishingServerTest, LoadKeepsFieldsOfMissingAttributesAndRejectsBadNumbers) {
    WebPublishingServer server(nullptr);
    server.put_Name("Keep");
    server.put_Port(21);
    // Load changes only the fields whose attributes are present, so name and port keep the values
    // set before. A passive value of -1 reads as true.
    server.Load(ParseServer("<server folder='/www' passive='-1'/>"));
    EXPECT_EQ(server.get_Name(), "Keep");
    EXPECT_EQ(server.get_Port(), 21);
    EXPECT_EQ(server.get_Folder(), "/www");
    EXPECT_TRUE(server.get_Passive()); // an older file's -1

    // A port that is not a number throws instead of defaulting.
    EXPECT_THROW(server.Load(ParseServer("<server port='twenty-one'/>")), Kavo::InvalidCastException);
}

TEST(WebPublishingServerTest, FtpProxyFollowsUseProxyAndType) {
    struct Case {
        bool useProxy;
        int type;
        bool expectProxy;
        FtpProxy::ProxyTypeEnum kind;
    };
    // A proxy is built only when UseProxy is on and the type is not 0. Type 1 gives user-at-host,
    // 3 gives open, and an unknown 7 gives the None kind while still copying host, port and
    // account.
    const Case cases[] = {
        {false, 1, false, FtpProxy::ProxyTypeNone},
        {true, 0, false, FtpProxy::ProxyTypeNone},
        {true, 1, true, FtpProxy::ProxyTypeUserAtHost},
        {true, 3, true, FtpProxy::ProxyTypeOpen},
        {true, 7, true, FtpProxy::ProxyTypeNone}, // unknown kind, but host and account kept
    };
    for (const Case& c : cases) {
        WebPublishingServer server(nullptr);
        server.put_UseProxy(c.useProxy);
        server.put_ProxyType(c.type);
        server.put_ProxyName("proxy");
        server.put_ProxyPort(3128);
        server.put_ProxyUsername("me");
        server.put_ProxyPassword("pw");
        const FtpProxy proxy = server.GetFtpProxy();
        // The trace labels any failure with the case's type.
        SCOPED_TRACE(c.type);
        if (!c.expectProxy) {
            EXPECT_EQ(proxy, FtpProxy());
            continue;
        }
        EXPECT_EQ(proxy.ProxyType, c.kind);
        EXPECT_EQ(proxy.ProxyName, "proxy");
        EXPECT_EQ(proxy.ProxyPort, 3128);
        EXPECT_EQ(proxy.ProxyUsername, "me");
        EXPECT_EQ(proxy.ProxyPassword, "pw");
    }
}

TEST(WebPublishingServerTest, ServersTravelWithTheSettingsDocument) {
    WebTest::ProjectFolder folder;
    {
        WebProject web(nullptr, nullptr);
        web.Load(folder.Path().c_str());
        WebSettings& settings = web.Settings;
        EXPECT_TRUE(settings.get_PublishingServers().empty());
        auto primary = settings.GetPrimaryPublishingServer();
        ASSERT_TRUE(primary);
        // The first call makes the primary server and later calls return the same one. The reload
        // below finds two servers, so the primary was put in the list.
        EXPECT_EQ(settings.GetPrimaryPublishingServer(), primary); // made once
        EXPECT_EQ(primary->GetSettings(), &settings);
        EXPECT_EQ(primary->GetOwnerWeb(), &web);
        primary->put_Name("First");
        primary->put_Password("first-pw");
        // A server made with the settings' address reports that project as its owner after the
        // reload.
        auto second = boost::make_shared<WebPublishingServer>(&settings);
        second->put_Name("Second");
        settings.get_PublishingServers().push_back(second);
        web.Store();
    }
    // Only the encrypted password reaches the stored settings document.
    EXPECT_EQ(folder.GetSettingsRow("WebSettingsXml").Find("first-pw"), -1);

    WebProject web(nullptr, nullptr);
    web.Load(folder.Path().c_str());
    const auto& servers = web.Settings.get_PublishingServers();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers.front()->get_Name(), "First");
    EXPECT_EQ(servers.front()->get_Password(), "first-pw");
    // Each reloaded server is bound to the project that loaded it.
    EXPECT_EQ(servers.front()->GetOwnerWeb(), &web);
    EXPECT_EQ(servers.back()->get_Name(), "Second");
    web.Close();
    // Close empties the server list.
    EXPECT_TRUE(web.Settings.get_PublishingServers().empty());
}

} // namespace
