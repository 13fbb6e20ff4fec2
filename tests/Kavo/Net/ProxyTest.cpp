/*
 * Tests the HttpProxy and FtpProxy settings values: their ToString text, which masks a set
 * password with asterisks; copying and equality; mapping stored integers to FTP proxy kinds; and
 * when a proxy counts as enabled.
 */
#include "Kavo/Net/FtpProxy.h"
#include "Kavo/Net/HttpProxy.h"

#include <gtest/gtest.h>

using Kavo::Net::FtpProxy;
using Kavo::Net::HttpProxy;

namespace {

TEST(ProxyTest, TextNeverShowsThePassword) {
    HttpProxy http;
    http.ProxyType = HttpProxy::ProxyTypeHttp;
    http.ProxyName = "proxy.local";
    http.ProxyPort = 3128;
    http.ProxyUsername = "me";
    http.ProxyPassword = "s3cret";
    EXPECT_EQ(http.ToString(),
              "ProxyType = 1, ProxyName = proxy.local, ProxyPort = 3128, ProxyUsername = me, ProxyPassword = ********");

    FtpProxy ftp;
    // A default FtpProxy has type 0, port 0 and empty text fields; an empty password shows as
    // nothing, not as a mask.
    EXPECT_EQ(ftp.ToString(), "ProxyType = 0, ProxyName = , ProxyPort = 0, ProxyUsername = , ProxyPassword = ");
    ftp.ProxyPassword = "s3cret";
    EXPECT_EQ(ftp.ToString().Find("s3cret"), -1);
    EXPECT_EQ(ftp.GetMaskedPassword(), "********");
}

TEST(ProxyTest, CopiesAreIndependentValues) {
    FtpProxy original;
    original.ProxyType = FtpProxy::ProxyTypeSite;
    original.ProxyName = "gate";
    original.ProxyPassword = "pw";
    FtpProxy copy = original;
    EXPECT_EQ(copy, original);
    copy.ProxyPassword = "other";
    EXPECT_NE(copy, original);
    EXPECT_EQ(original.ProxyPassword, "pw");
    EXPECT_EQ(HttpProxy(), HttpProxy());
}

TEST(ProxyTest, FtpKindsAndEnabled) {
    const struct {
        int stored;
        FtpProxy::ProxyTypeEnum kind;
    } cases[] = {{0, FtpProxy::ProxyTypeNone},
                 {1, FtpProxy::ProxyTypeUserAtHost},
                 {2, FtpProxy::ProxyTypeSite},
                 {3, FtpProxy::ProxyTypeOpen},
                 {4, FtpProxy::ProxyTypeNone},
                 {7, FtpProxy::ProxyTypeNone},
                 {-1, FtpProxy::ProxyTypeNone}};
    // Values outside the known range, such as 4, 7 or -1, map to ProxyTypeNone.
    for (const auto& c : cases) EXPECT_EQ(FtpProxy::ToProxyType(c.stored), c.kind) << c.stored;

    // IsEnabled needs both a type other than none and a host name.
    FtpProxy ftp;
    ftp.ProxyType = FtpProxy::ProxyTypeOpen;
    EXPECT_FALSE(ftp.IsEnabled()); // no host
    ftp.ProxyName = "gate";
    EXPECT_TRUE(ftp.IsEnabled());

    HttpProxy http;
    http.ProxyName = "proxy";
    EXPECT_FALSE(http.IsEnabled()); // type none
    http.ProxyType = HttpProxy::ProxyTypeSocks5;
    EXPECT_TRUE(http.IsEnabled());
}

} // namespace
