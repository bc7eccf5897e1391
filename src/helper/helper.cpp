// SPDX-License-Identifier: GPL-2.0-or-later
#include "helper/helper.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>

QString GetAppDataFolder(const QString& ASubFolder, bool ACreate)
{
    QString path = GetSpecialFolder(CSIDL_LOCAL_APPDATA, ACreate);
    if (ASubFolder.isEmpty())
        return path;
    // A delimiter before and after ASubFolder: "a" and "b" give "a/b/", and a subfolder already
    // ending in '/' gets no second one.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += ASubFolder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    if (ACreate)
        QDir().mkpath(path);
    return path;
}

QString AsciiLower(QString AText)
{
    // Most texts are lower case already: they keep sharing their data.
    const auto first = std::find_if(AText.cbegin(), AText.cend(), [](QChar c) { return AsciiLower(c) != c; });
    if (first == AText.cend())
        return AText;
    const qsizetype from = first - AText.cbegin();
    // data() detaches the string, so it is called only once a change is certain.
    QChar* data = AText.data();
    for (qsizetype i = from; i < AText.size(); ++i)
        data[i] = AsciiLower(data[i]);
    return AText;
}

double NowDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The UTC offset is added so that the day fraction is local time: local noon on 1970-01-01
    // gives 25569.5.
    const double localMs = static_cast<double>(now.toMSecsSinceEpoch()) + now.offsetFromUtc() * 1000.0;
    return localMs / 86400000.0 + 25569.0; // 25569: days from 1899-12-30 to 1970-01-01
}
