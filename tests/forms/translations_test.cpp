// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/translations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

QString Tr(const char* AContext, const char* AText)
{
    return QCoreApplication::translate(AContext, AText);
}

TEST(ChooseLanguage, TakesTheFirstOfTheUsersLanguagesThatIsAvailable)
{
    struct TCase {
        const char* Name;
        QStringList UiLanguages;
        QStringList Available;
        QString Expected;
    };
    const QStringList de{QStringLiteral("de")};
    const TCase cases[] = {
        {"region falls back to the language", {QStringLiteral("de-DE")}, de, QStringLiteral("de")},
        {"underscore form, as in LANGUAGE", {QStringLiteral("de_AT")}, de, QStringLiteral("de")},
        {"a language the program lacks is passed over", {QStringLiteral("fr-FR"), QStringLiteral("de")}, de,
         QStringLiteral("de")},
        {"English first keeps the source texts", {QStringLiteral("en-US"), QStringLiteral("de-DE")}, de, {}},
        {"none available", {QStringLiteral("fr-FR"), QStringLiteral("fr")}, de, {}},
        {"the most specific wins", {QStringLiteral("pt-BR")}, {QStringLiteral("pt"), QStringLiteral("pt_BR")},
         QStringLiteral("pt_BR")},
        {"another region is not taken", {QStringLiteral("pt-PT")}, {QStringLiteral("pt_BR")}, {}},
        {"letter case is not significant", {QStringLiteral("DE-de")}, de, QStringLiteral("de")},
        {"empty and odd entries", {QString(), QStringLiteral("-"), QStringLiteral("_"), QStringLiteral("C")}, de, {}},
        {"no languages at all", {}, de, {}},
    };
    // An empty Expected means no translation is taken and the source texts stay.
    for (const TCase& c : cases)
        EXPECT_EQ(ChooseLanguage(c.UiLanguages, c.Available), c.Expected) << c.Name;
}

// Each test starts and ends in English.
class InstallTranslationsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Only the direct children of the application are searched. Each one is uninstalled and
        // then deleted, so the next test finds no translator.
        const auto translators = QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly);
        for (QTranslator* translator : translators) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
};

// German is installed for a German desktop. Texts from three of the program's contexts and Qt's
// own Cancel must all come out in German.
TEST_F(InstallTranslationsTest, GermanDesktopGetsTheProgramsAndQtsGermanTexts)
{
    EXPECT_TRUE(AvailableLanguages().contains(QStringLiteral("de")));
    ASSERT_EQ(InstallTranslations(*QCoreApplication::instance(), {QStringLiteral("de-DE"), QStringLiteral("de")}),
              QStringLiteral("de"));
    EXPECT_EQ(Tr("TFrmMain", "Join server"), QStringLiteral("Server beitreten"));
    EXPECT_EQ(Tr("CommandLine", "No server link was given after -url."),
              QStringLiteral("Nach -url wurde kein Server-Link angegeben."));
    EXPECT_EQ(Tr("TQuakePlayer", "Spectator"), QStringLiteral("Zuschauer"));
    // Qt's own texts, which its dialogs' standard buttons show.
    EXPECT_EQ(Tr("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

TEST_F(InstallTranslationsTest, WithoutAMatchEverythingStaysEnglish)
{
    const QStringList cases[] = {
        {QStringLiteral("fr-FR")},
        {QStringLiteral("en-GB"), QStringLiteral("de-DE")},
        {},
    };
    // Nothing is torn down between lists, so each list also proves that a failed match installs no
    // translator.
    for (const QStringList& languages : cases) {
        EXPECT_EQ(InstallTranslations(*QCoreApplication::instance(), languages), QString())
            << languages.join(u',').toStdString();
        EXPECT_EQ(Tr("TFrmMain", "Join server"), QStringLiteral("Join server"));
        EXPECT_EQ(Tr("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }
}

} // namespace
