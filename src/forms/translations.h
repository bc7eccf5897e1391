// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The languages whose translation the program carries ("de", "pt_BR").
QStringList AvailableLanguages();

// The first of AUiLanguages (the user's order, "de-DE" or "de_DE") that one
// of AAvailable serves, the most specific first; empty when English, the
// source language, comes before any of them or none matches.
QString ChooseLanguage(const QStringList& AUiLanguages, const QStringList& AAvailable);

// Installs the program's translation and Qt's own for the first of
// AUiLanguages that the program has; the language chosen, or empty when the
// texts stay English.
QString InstallTranslations(QCoreApplication& AApplication, const QStringList& AUiLanguages);
