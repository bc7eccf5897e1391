// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Where the build puts the compiled translations among the program's resources.
const QLatin1String ResourceFolder(":/i18n");
const QLatin1String Prefix("portolan_");

// "de_DE", then "de": the name itself, then without its last part each time.
QStringList Candidates(const QString& ALanguage)
{
    QString name = ALanguage;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    QStringList result;
    while (!name.isEmpty()) {
        result.append(name);
        const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
        name.truncate(cut < 0 ? 0 : cut);
    }
    return result;
}

} // namespace

QStringList AvailableLanguages()
{
    QStringList result;
    const QStringList files = QDir(ResourceFolder).entryList({Prefix + QLatin1String("*.qm")}, QDir::Files);
    for (const QString& file : files)
        result.append(file.mid(Prefix.size(), file.size() - Prefix.size() - 3));
    return result;
}

QString ChooseLanguage(const QStringList& AUiLanguages, const QStringList& AAvailable)
{
    for (const QString& language : AUiLanguages) {
        const QStringList candidates = Candidates(language);
        for (const QString& candidate : candidates) {
            for (const QString& available : AAvailable) {
                if (available.compare(candidate, Qt::CaseInsensitive) == 0)
                    return available;
            }
        }
        // The texts are written in English: a user who puts it first reads them as they are.
        if (!candidates.isEmpty() && candidates.last().compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
            return {};
    }
    return {};
}

QString InstallTranslations(QCoreApplication& AApplication, const QStringList& AUiLanguages)
{
    const QString language = ChooseLanguage(AUiLanguages, AvailableLanguages());
    if (language.isEmpty())
        return {};
    auto* own = new QTranslator(&AApplication);
    if (!own->load(Prefix + language, ResourceFolder)) {
        delete own;
        return {};
    }
    QCoreApplication::installTranslator(own);
    // The file chooser's and the message boxes' own texts; a system without
    // Qt's translations shows them in English.
    auto* qt = new QTranslator(&AApplication);
    if (qt->load(QLatin1String("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    return language;
}
