// The URL opener hands the browser web addresses only.
#include "platform/share/url_opener.h"

#include <gtest/gtest.h>

namespace tunora {
namespace {

// One row: the address as text, and whether it is both accepted and passed on.
struct Address {
    const char* name;
    const char* text;
    bool opens;
};

class UrlOpenerAddresses : public ::testing::TestWithParam<Address> {};

TEST_P(UrlOpenerAddresses, OnlyWebAddressesReachTheBrowser) {
    const Address& address = GetParam();
    FakeUrlOpener opener;
    const QUrl url(QString::fromUtf8(address.text));
    // The answer and the record are checked together: a refused address must return false and also
    // must not have been passed on.
    EXPECT_EQ(opener.open(url), address.opens);
    EXPECT_EQ(opener.opened.size(), address.opens ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlOpenerAddresses,
    ::testing::Values(Address{"Https", "https://example.org/support?x=1#top", true},
                      Address{"Http", "http://127.0.0.1:8080/page", true},
                      Address{"UpperCaseScheme", "HTTPS://example.org/", true},
                      Address{"File", "file:///etc/passwd", false},
                      Address{"FileWithHost", "file://host/share/x", false},
                      Address{"Script", "javascript:alert(1)", false},
                      Address{"OtherScheme", "ftp://example.org/x", false},
                      Address{"CustomHandler", "steam://run/1", false},
                      Address{"NoHost", "https:///path", false},
                      Address{"Relative", "/releases/latest", false}, Address{"Empty", "", false},
                      Address{"NotAnAddress", "http://exa mple.org/", false}),
    [](const ::testing::TestParamInfo<Address>& row) { return std::string(row.param.name); });

TEST(UrlOpener, ADesktopThatRefusesIsReportedAsNotOpened) {
    FakeUrlOpener opener;
    // The address itself is fine and is still recorded once; only the desktop's answer turns the
    // result to false.
    opener.answer = false;
    EXPECT_FALSE(opener.open(QUrl(QStringLiteral("https://example.org/"))));
    EXPECT_EQ(opener.opened.size(), 1);
}

}  // namespace
}  // namespace tunora
