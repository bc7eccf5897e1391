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
