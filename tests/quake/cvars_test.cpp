// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/integer_text.h"
#include "quake/server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Returns the same server so a test can fill and use it in one expression.
TQuakeServer* WithCvars(TQuakeServer& AServer, std::initializer_list<std::pair<const char*, const char*>> ACvars)
{
    for (const auto& [key, value] : ACvars)
        AServer.Cvars.emplace(QString::fromLatin1(key), QString::fromLatin1(value));
    return &AServer;
}

} // namespace

// Leading spaces, a sign, and the hex prefixes "0x", "$" and "x" are accepted, while a trailing
// blank, a leading tab or any leftover character is rejected. Decimal text must fit in int32,
// whereas "$FFFFFFFF" wraps to -1.
TEST(IntegerText, ReadsWholeTextsOnly)
{
    struct Case
    {
        const char* Text;
        std::optional<std::int32_t> Value;
    };
    const Case cases[] = {
        {"1", 1},         {"yes", {}},       {"", {}},           {"1 ", {}},
        {"0x10", 16},     {"$10", 16},       {"x1F", 31},        {"  42", 42},
        {"-7", -7},       {"+7", 7},         {"-", {}},          {"0x", {}},
        {"2147483647", 2147483647}, {"2147483648", {}}, {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1}, {"$100000000", {}}, {"12a", {}},      {"\t1", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadInteger32(QString::fromLatin1(c.Text)), c.Value) << c.Text;
    EXPECT_EQ(ReadInteger64(u"9223372036854775807"), INT64_MAX);
    EXPECT_EQ(ReadInteger64(u"9223372036854775808"), std::nullopt);
}

// Unlike ReadInteger32, no leading blank and no hex prefix is accepted.
TEST(IntegerText, PlayerLineNumbersAreDecimal)
{
    EXPECT_EQ(ReadDecimal32(u"-3"), -3);
    EXPECT_EQ(ReadDecimal32(u"0x10"), std::nullopt);
    EXPECT_EQ(ReadDecimal32(u""), std::nullopt);
    EXPECT_EQ(ReadDecimal32(u" 1"), std::nullopt);
    EXPECT_EQ(ReadDecimal32(u"99999999999"), std::nullopt);
}

// Short decimals take a quicker way than the general conversion; both must
// give the same double to the last bit, also just past the quick way's limits.
TEST(IntegerText, LeadingNumberIsTheCorrectlyRoundedValue)
{
    const char* const texts[] = {"2.2", "0.1", "-0.3", "+7.25", "-0", "1.", ".5", "2.19", "0.000000000000001",
                                 "9.99999999999999", "123456789012345", "1234567890123456", "0.1234567890123456",
                                 "99999999999999.9", "3e1", "1e999", "4.35"};
    for (const char* text : texts) {
        const double expected = QString::fromLatin1(text).toDouble();
        const double read = ReadLeadingNumber(QString::fromLatin1(text));
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof(double)) == 0 || (std::isinf(expected) && read == 0.0), true)
            << text << ": " << read << " instead of " << expected;
    }
}

// Digits, then lower-case letters, then capitals count from 0 to 61 in base 62, so "zz" is 35·62 +
// 35 = 2205; the punctuation and control-character cases pin further values as the table gives
// them.
TEST(Base62ToInt, ReadsTheCompactNotation)
{
    struct Case
    {
        QString Token;
        std::int32_t Value;
    };
    const Case cases[] = {
        {u""_s, 0},      {u"z"_s, 35},   {u"Z"_s, 61},     {u"10"_s, 62},
        {u"zz"_s, 2205}, {u"!"_s, 62},   {u"~"_s, -1},     {u"1a"_s, 72},
        {u"de"_s, 820},  {u"us"_s, 1888}, {u"h"_s, 17},    {u"}"_s, 86},
        {QString(QChar(1)), 87}, {QString(QChar(0x1F)), 115}, {QString(QChar(0x0A)), -1},
        {u"~1"_s, -61},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Base62ToInt(c.Token), c.Value) << c.Token.toStdString();
}

// Case is folded for ASCII letters only, so é and É differ, and hashes agree for names that differ
// in ASCII case only.
TEST(TCaseComparer, IgnoresOnlyAsciiCase)
{
    EXPECT_TRUE(TCaseComparer::Equals(u"sv_HostName"_s, u"SV_hostname"_s));
    EXPECT_TRUE(TCaseComparer::Equals(QString(), QString()));
    EXPECT_FALSE(TCaseComparer::Equals(u"\u00e9"_s, u"\u00c9"_s));
    EXPECT_EQ(TCaseComparer::GetHashCode(u"G_NeedPass"_s), TCaseComparer::GetHashCode(u"g_needpass"_s));
    EXPECT_NE(TCaseComparer::GetHashCode(u"a"_s), TCaseComparer::GetHashCode(u"b"_s));
}

// Names match in any case, and an empty stored value is returned as it is instead of the default.
// GetCvarInteger falls back to the default whenever the stored text is not a whole integer, such
// as "yes" or "1 ".
TEST(CvarAccess, ReadsValuesWithDefaults)
{
    TQuakeServer s(u"10.0.0.1"_s, 27960);
    WithCvars(s, {{"g_needpass", "1"}, {"empty", ""}, {"yes", "yes"}, {"blank", "1 "}, {"hex", "0x10"},
                  {"real", "2.5"}});
    EXPECT_TRUE(s.IsCvar(u"G_NEEDPASS"_s));
    EXPECT_EQ(s.GetCvar(u"G_NeedPass"_s, u"d"_s), u"1"_s);
    EXPECT_EQ(s.GetCvar(u"empty"_s, u"d"_s), QString());
    EXPECT_EQ(s.GetCvar(u"missing"_s, u"d"_s), u"d"_s);
    EXPECT_EQ(s.GetCvarInteger(u"g_needpass"_s, 0), 1);
    EXPECT_EQ(s.GetCvarInteger(u"yes"_s, 0), 0);
    EXPECT_EQ(s.GetCvarInteger(u"empty"_s, 7), 7);
    EXPECT_EQ(s.GetCvarInteger(u"blank"_s, 0), 0);
    EXPECT_EQ(s.GetCvarInteger(u"hex"_s, 0), 16);
    EXPECT_EQ(s.GetCvarInteger(u"missing"_s, -1), -1);
    EXPECT_EQ(s.GetCvarReal(u"missing"_s, 1.5), 1.5);
    EXPECT_EQ(s.GetCvarCount(), 6);
    EXPECT_EQ(s.GetHostName(), u"10.0.0.1:27960"_s);
    EXPECT_EQ(TQuakeServer(u"h"_s, 80).GetHostName(), u"h:80"_s);
}

// The version is the number at the start of the cvar, so "2.1.9" reads as 2.1, and only 2.2 and
// above count as new. For new versions the expected fields fit a split on single spaces that keeps
// empty parts, taking the second part as the config and the third as the MD5.
TEST(CvarAccess, VersionAndConfigurationFields)
{
    struct Case
    {
        const char* Version; // nullptr: no ts_version cvar
        float Value;
        bool New;
        const char* Config;
        const char* MD5;
    };
    const Case cases[] = {
        {"2.2", 2.2f, true, "", ""},
        {"2.19", 2.19f, false, "", ""},
        {nullptr, 0.0f, false, "", ""},
        {"2.1.9", 2.1f, false, "", ""},
        {"2.2beta", 2.2f, true, "", ""},
        {"beta", 0.0f, false, "", ""},
        {"", 0.0f, false, "", ""},
        {"  3e1x", 30.0f, true, "", "3e1x"},
        {"2.3 cfg7 abc123 My Config", 2.3f, true, "cfg7", "abc123"},
        {"2.1 cfg7 abc123 My Config", 2.1f, false, "", ""},
        {"2.2  md5", 2.2f, true, "", "md5"},
        {"2.4 onlyid", 2.4f, true, "onlyid", ""},
    };
    for (const Case& c : cases) {
        TQuakeServer s;
        if (c.Version)
            WithCvars(s, {{"TS_Version", c.Version}});
        EXPECT_FLOAT_EQ(s.GetVersion(), c.Value) << (c.Version ? c.Version : "(none)");
        EXPECT_EQ(s.IsNewVersion(), c.New) << (c.Version ? c.Version : "(none)");
        EXPECT_EQ(s.GetConfig(), QString::fromLatin1(c.Config));
        EXPECT_EQ(s.GetConfigMD5(), QString::fromLatin1(c.MD5));
    }
}
