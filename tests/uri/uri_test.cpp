// SPDX-License-Identifier: GPL-2.0-or-later
#include "uri/uri.h"

#include <gtest/gtest.h>

namespace {

// One link and the seven parts TURI must split it into, in the order of the table below. The table
// shows the rules. When "://" is present, a host with no port separator gets port 27960 and a
// missing path becomes "/". A link without "://" leaves every part empty.
struct TLinkCase
{
    const char* Link;
    const char* Protocol;
    const char* Username;
    const char* Password;
    const char* Host;
    const char* Port;
    const char* Path;
    const char* Params;
};

// Lets gtest name a failing parameter by its quoted link instead of printing the struct's bytes.
void PrintTo(const TLinkCase& ACase, std::ostream* AStream)
{
    *AStream << '"' << ACase.Link << '"';
}

class TURILinks : public testing::TestWithParam<TLinkCase>
{
};

// Each part uses its own EXPECT_EQ, so one wrong part still lets the other six be checked and
// reported.
void ExpectParts(const TURI& AURI, const TLinkCase& c)
{
    EXPECT_EQ(AURI.Protocol(), QString::fromUtf8(c.Protocol));
    EXPECT_EQ(AURI.Username(), QString::fromUtf8(c.Username));
    EXPECT_EQ(AURI.Password(), QString::fromUtf8(c.Password));
    EXPECT_EQ(AURI.Host(), QString::fromUtf8(c.Host));
    EXPECT_EQ(AURI.Port(), QString::fromUtf8(c.Port));
    EXPECT_EQ(AURI.Path(), QString::fromUtf8(c.Path));
    EXPECT_EQ(AURI.Params(), QString::fromUtf8(c.Params));
}

TEST_P(TURILinks, SplitsIntoItsParts)
{
    const TLinkCase& c = GetParam();
    // Covers the constructor path; the next test covers SetURI on an object that already holds a
    // link.
    ExpectParts(TURI(QString::fromUtf8(c.Link)), c);
}

// Parsing the case after an unrelated link must leave nothing of the first.
TEST_P(TURILinks, SetURIReplacesEveryPartOfAnEarlierLink)
{
    const TLinkCase& c = GetParam();
    // Every part of this link is filled and none equals any expected value in the table, so a part
    // SetURI leaves as it was shows up as a mismatch.
    TURI uri(QStringLiteral("old://olduser:oldpass@[fe80::1]:1/oldpath?oldparams"));
    uri.SetURI(QString::fromUtf8(c.Link));
    ExpectParts(uri, c);
}

// Link, protocol, username, password, host, port, path, params.
INSTANTIATE_TEST_SUITE_P(Links, TURILinks, testing::Values(
    TLinkCase{"s://10.0.0.5", "s", "", "", "10.0.0.5", "27960", "/", ""},
    TLinkCase{"s://10.0.0.5:444/", "s", "", "", "10.0.0.5", "444", "/", ""},
    TLinkCase{"s://[::1]:444/a?b=c", "s", "", "", "::1", "444", "/a", "b=c"},
    TLinkCase{"s://[::1]", "s", "", "", "::1", "27960", "/", ""},
    TLinkCase{"s://[::1]xyz:5", "s", "", "", "::1", "5", "/", ""},
    TLinkCase{"s://[::1", "s", "", "", "[", ":1", "/", ""},
    TLinkCase{"s://host:", "s", "", "", "host", "", "/", ""},
    TLinkCase{"s://a:b:c", "s", "", "", "a", "b:c", "/", ""},
    TLinkCase{"s://host?x/y", "s", "", "", "host", "27960", "/", "x/y"},
    TLinkCase{"s://", "s", "", "", "", "27960", "/", ""},
    TLinkCase{"://host", "", "", "", "host", "27960", "/", ""},
    TLinkCase{"10.0.0.5:27960", "", "", "", "", "", "", ""},
    TLinkCase{"", "", "", "", "", "", "", ""},
    // User parts.
    TLinkCase{"s://name@host", "s", "", "", "host", "27960", "/", ""},
    TLinkCase{"s://a@b@host", "s", "", "", "b@host", "27960", "/", ""},
    TLinkCase{"s://:secret@host:7", "s", "", "secret", "host", "7", "/", ""},
    TLinkCase{"s://u:p:q@host", "s", "u", "p:q", "host", "27960", "/", ""},
    TLinkCase{"portolan://me:pw@[::1]:27961/x", "portolan", "me", "pw", "::1", "27961", "/x", ""},
    TLinkCase{"s://host/p@q", "s", "", "", "host", "27960", "/p@q", ""},
    TLinkCase{"s://host?u:p@q", "s", "", "", "host", "27960", "/", "u:p@q"},
    // Only the first "://" splits; nothing is decoded or trimmed.
    TLinkCase{"s://b://c", "s", "", "", "b", "", "//c", ""},
    TLinkCase{"S://H%41st: 80", "S", "", "", "H%41st", " 80", "/", ""},
    TLinkCase{"s://host:port/a?b?c", "s", "", "", "host", "port", "/a", "b?c"}));

} // namespace
