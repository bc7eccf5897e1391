// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/command_line.h"

#include <gtest/gtest.h>

// Links reach the program as browsers and chat programs write them, with
// percent-escapes; what is not a clean escape of UTF-8 is left alone.
TEST(PercentDecoded, DecodesRunsOfUtf8AndLeavesAnythingElseAsItIs)
{
    const struct
    {
        const char* Text;
        QString Decoded;
    } cases[] = {
        {"p%40ss%20x", QStringLiteral("p@ss x")},
        {"%3b%3B%22", QStringLiteral(";;\"")},
        {"a%0Ab%00", QStringLiteral("a\nb") + QChar(0)},
        {"%E2%82%AC%F0%9F%98%80", QStringLiteral("\u20ac\U0001F600")},
        // A byte-order mark is a character like any other.
        {"%EF%BB%BFx", QStringLiteral("\ufeffx")},
        {"100%", QStringLiteral("100%")},
        {"%zz%4%", QStringLiteral("%zz%4%")},
        {"%%41", QStringLiteral("%A")},
        {"%25", QStringLiteral("%")},
        {"%2541", QStringLiteral("%41")},
        // Not UTF-8: a lone lead byte, a stray continuation byte, an overlong
        // form, an encoded surrogate; nothing of the text is decoded then.
        {"%41%C3", QStringLiteral("%41%C3")},
        {"%41x%C3%28", QStringLiteral("%41x%C3%28")},
        {"%80", QStringLiteral("%80")},
        {"%C0%AF", QStringLiteral("%C0%AF")},
        {"%ED%A0%80", QStringLiteral("%ED%A0%80")},
        // A character of several bytes is one run; split by text it is not UTF-8.
        {"%E2%82x%AC", QStringLiteral("%E2%82x%AC")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(PercentDecoded(QString::fromUtf8(c.Text)), c.Decoded);
    }
    EXPECT_EQ(PercentDecoded(QStringLiteral("\u00e9%41")), QStringLiteral("\u00e9A"));
}

// What link mode joins, or why it refuses: the host must be a DNS name or an
// IPv4 address after decoding, and no refusal quotes the password, wherever
// in the link it stands and however little of the link can be parsed.
TEST(ReadServerLink, AcceptsHostsTheGameCanReachAndRefusesOthersWithoutShowingThePassword)
{
    const QString rlo = QStringLiteral("\u202e");
    const struct
    {
        QString Link;
        const char* Host; // nullptr: refused
        int Port;
        const char* Named; // when refused, a part of the reason
    } cases[] = {
        {QStringLiteral("portolan://me:secret@127.0.0.1:27961"), "127.0.0.1", 27961, nullptr},
        {QStringLiteral("portolan://me:secret@quake.example-host.org"), "quake.example-host.org", 27960, nullptr},
        {QStringLiteral("portolan://%31%32%37.0.0.1:%32%37%39%36%31/"), "127.0.0.1", 27961, nullptr},
        // A raw "@", ":" or "/" of the password moves the parts around.
        {QStringLiteral("portolan://me:hun@ter2@127.0.0.1:27960"), nullptr, 0, "not a host name"},
        {QStringLiteral("portolan://me:hun/ter2@127.0.0.1:27960"), nullptr, 0, "port \"********\""},
        {QStringLiteral("portolan://me:hun?ter2@127.0.0.1:27960"), nullptr, 0, "port \"********\""},
        {QStringLiteral("portolan://me:secret@127.0.0.1%3A27961"), nullptr, 0, "not a host name"},
        {QStringLiteral("portolan://me:secret@127.0.0.1%3B:27960"), nullptr, 0, "not a host name"},
        {QStringLiteral("portolan://me:secret@a%22b:27960"), nullptr, 0, "not a host name"},
        {QStringLiteral("portolan://me:secret@a%40b:27960"), nullptr, 0, "not a host name"},
        {QStringLiteral("portolan://me:secret@a%2Fb:27960"), nullptr, 0, "not a host name"},
        {QStringLiteral("portolan://me:secret@a%20quit:27960"), nullptr, 0, "not a host name"},
        {QStringLiteral("portolan://me:secret@a\tquit:27960"), nullptr, 0, "not a host name"},
        {QStringLiteral("portolan://me:secret@") + rlo + QStringLiteral("1.0.0.721:27960"), nullptr, 0,
         "not a host name"},
        {QStringLiteral("portolan://me:secret@%E2%80%AE1.0.0.721:27960"), nullptr, 0, "not a host name"},
        {QStringLiteral("portolan://me:secret@127.0.0.1%E2%80%8B:27960"), nullptr, 0, "not a host name"},
        {QStringLiteral("portolan://me:secret@[::1]:27960"), nullptr, 0, "not a host name"},
        {QStringLiteral("portolan://me:secret@h\u00f6st:27960"), nullptr, 0, "not a host name"},
        {QStringLiteral("portolan://me:secret@host:0"), nullptr, 0, "port \"0\""},
        {QStringLiteral("portolan://me:secret@:27960"), nullptr, 0, "names no server"},
        // Not parsable at all: the scheme's ":" starts what is masked.
        {QStringLiteral("portolan:me:secret@host"), nullptr, 0, "://"},
        {QStringLiteral("me:secret@host"), nullptr, 0, "://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link.toStdString());
        QString problem;
        const std::optional<TServerLink> link = ReadServerLink(c.Link, problem);
        if (c.Host) {
            ASSERT_TRUE(link) << problem.toStdString();
            EXPECT_EQ(link->Host, QLatin1String(c.Host));
            EXPECT_EQ(link->Port, c.Port);
            EXPECT_TRUE(problem.isEmpty());
            continue;
        }
        ASSERT_FALSE(link);
        EXPECT_TRUE(problem.contains(QLatin1String(c.Named))) << problem.toStdString();
        for (const char* secret : {"secret", "hun", "ter2"})
            EXPECT_FALSE(problem.contains(QLatin1String(secret))) << problem.toStdString();
        // What a refusal quotes cannot reorder the sentence around it.
        EXPECT_FALSE(problem.contains(rlo)) << problem.toStdString();
    }
}

// --help and --version are asked for anywhere, in any letter case, but a
// value of another switch is that switch's, whatever it reads.
TEST(InformationRequest, FindsTheFirstHelpOrVersionOutsideTheValuesOfSwitches)
{
    const struct
    {
        QStringList Arguments;
        TInformation Expected;
    } cases[] = {
        {{}, TInformation::None},
        {{QStringLiteral("--help")}, TInformation::Help},
        {{QStringLiteral("--VERSION")}, TInformation::Version},
        {{QStringLiteral("x"), QStringLiteral("--Help"), QStringLiteral("--version")}, TInformation::Help},
        {{QStringLiteral("--version"), QStringLiteral("--help")}, TInformation::Version},
        {{QStringLiteral("-master"), QStringLiteral("127.0.0.1"), QStringLiteral("--help")}, TInformation::Help},
        {{QStringLiteral("-URL"), QStringLiteral("--help")}, TInformation::None},
        {{QStringLiteral("-master"), QStringLiteral("--version")}, TInformation::None},
        {{QStringLiteral("-threads"), QStringLiteral("--help"), QStringLiteral("--version")}, TInformation::Version},
        {{QStringLiteral("-help"), QStringLiteral("-h"), QStringLiteral("help"), QStringLiteral("--helpme")},
         TInformation::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(InformationRequest(c.Arguments), c.Expected);
    }
}
