// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/scheme_registration.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {

enum class TWritten { Unchanged, Changed, Failed };

TWritten WriteTextFile(const QString& AFileName, const QString& AText)
{
    const QByteArray bytes = AText.toUtf8();
    // Registration runs at every start; a file that already says this is left
    // untouched, so that watchers of the folder see no change.
    if (QFile existing(AFileName); existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return TWritten::Unchanged;
    if (!QDir().mkpath(QFileInfo(AFileName).absolutePath()))
        return TWritten::Failed;
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        return TWritten::Failed;
    if (file.write(bytes) != bytes.size())
        return TWritten::Failed;
    return file.commit() ? TWritten::Changed : TWritten::Failed;
}

// Launchers that read the folder's mimeinfo.cache instead of the entries find
// the handler only once the cache knows it. Not waited for: it is not needed
// for the browser to start.
void RefreshDesktopDatabase(const QString& AApplications)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!tool.isEmpty())
        QProcess::startDetached(tool, {QStringLiteral("--quiet"), AApplications});
}

QString MimeType(const QString& AScheme)
{
    return QStringLiteral("x-scheme-handler/") + AScheme;
}

// Values of type string take \s \n \t \r \\ escapes, and a line break would
// end the entry.
QString EscapeStringValue(const QString& AValue)
{
    QString result;
    for (const QChar c : AValue) {
        switch (c.unicode()) {
        case '\\': result += QLatin1String("\\\\"); break;
        case '\n': result += QLatin1String("\\n"); break;
        case '\r': result += QLatin1String("\\r"); break;
        case '\t': result += QLatin1String("\\t"); break;
        default: result += c;
        }
    }
    return result;
}

// The inverse of EscapeStringValue.
QString UnescapeStringValue(const QString& AValue)
{
    QString result;
    for (qsizetype i = 0; i < AValue.size(); ++i) {
        if (AValue[i] != QLatin1Char('\\') || i + 1 == AValue.size()) {
            result += AValue[i];
            continue;
        }
        switch (AValue[++i].unicode()) {
        case 's': result += QLatin1Char(' '); break;
        case 'n': result += QLatin1Char('\n'); break;
        case 't': result += QLatin1Char('\t'); break;
        case 'r': result += QLatin1Char('\r'); break;
        default: result += AValue[i];
        }
    }
    return result;
}

// The program of an Exec line: its first argument, unquoted by the
// desktop-entry rules.
QString ExecProgram(const QString& AExec)
{
    const QString exec = UnescapeStringValue(AExec).trimmed();
    if (!exec.startsWith(QLatin1Char('"')))
        return exec.section(QLatin1Char(' '), 0, 0);
    QString program;
    for (qsizetype i = 1; i < exec.size(); ++i) {
        if (exec[i] == QLatin1Char('"'))
            return program;
        if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size())
            ++i;
        program += exec[i];
    }
    return QString(); // no closing quote: not a valid Exec line
}

bool IsGroupHeader(const QString& ALine)
{
    return ALine.startsWith(QLatin1Char('['));
}

// The characters that make the desktop-entry rules ask for a quoted argument;
// control characters are quoted too, so that no launcher splits on them.
bool NeedsQuotes(const QString& AArgument)
{
    if (AArgument.isEmpty())
        return true;
    for (const QChar c : AArgument) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F
            || QStringView(u" \"'\\><~|&;$*?#()`").contains(c))
            return true;
    }
    return false;
}

} // namespace

QString QuoteExecArgument(const QString& AArgument)
{
    // % is doubled in any case because the launcher expands field codes.
    if (!NeedsQuotes(AArgument)) {
        QString plain = AArgument;
        return plain.replace(QLatin1Char('%'), QLatin1String("%%"));
    }
    // Inside double quotes ", `, $ and \ take a backslash; the string-value
    // escaping is applied on top, which turns each backslash into two.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : AArgument) {
        switch (c.unicode()) {
        case '"':
        case '`':
        case '$':
        case '\\':
            quoted += QLatin1Char('\\');
            quoted += c;
            break;
        case '%':
            quoted += QLatin1String("%%");
            break;
        default:
            quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    return EscapeStringValue(quoted);
}

QString DesktopEntryText(const TSchemeHandler& AHandler)
{
    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=") + EscapeStringValue(AHandler.Name) + QLatin1Char('\n');
    text += QLatin1String("Comment=") + EscapeStringValue(AHandler.Comment) + QLatin1Char('\n');
    text += QLatin1String("Exec=") + QuoteExecArgument(AHandler.Executable) + QLatin1Char(' ')
        + AHandler.Switch + QLatin1String(" %u\n");
    text += QLatin1String("Icon=") + EscapeStringValue(AHandler.Icon) + QLatin1Char('\n');
    text += QLatin1String("Terminal=false\n");
    // Started without a link the program has nothing to do, so no menu entry.
    text += QLatin1String("NoDisplay=true\n");
    text += QLatin1String("MimeType=") + MimeType(AHandler.Scheme) + QLatin1String(";\n");
    return text;
}

bool IsOwnSchemeEntry(const QString& AText, const QString& AScheme, const QString& AExecutable)
{
    bool inEntry = false;
    QString program;
    QStringList mimeTypes;
    for (const QString& raw : AText.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (IsGroupHeader(line)) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inEntry || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Exec"))
            program = ExecProgram(value);
        else if (key == QLatin1String("MimeType"))
            mimeTypes = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    const QString name = QFileInfo(AExecutable).fileName();
    return !name.isEmpty() && QFileInfo(program).fileName() == name && mimeTypes.contains(MimeType(AScheme));
}

QString WithDefaultHandler(const QString& AText, const QString& AScheme, const QString& ADesktopFileName)
{
    const QString group = QStringLiteral("[Default Applications]");
    const QString key = MimeType(AScheme);
    const QString entry = key + QLatin1Char('=') + ADesktopFileName;

    QStringList lines = AText.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();

    qsizetype groupStart = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == group) {
            groupStart = i;
            break;
        }
    }
    if (groupStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(group);
        lines.append(entry);
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

    qsizetype insertAt = groupStart + 1;
    bool replaced = false;
    for (qsizetype i = groupStart + 1; i < lines.size() && !IsGroupHeader(lines[i].trimmed()); ++i) {
        const QString line = lines[i].trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == key) {
            if (replaced) {
                lines.removeAt(i--);
                continue;
            }
            lines[i] = entry;
            replaced = true;
        }
        if (!line.isEmpty())
            insertAt = i + 1;
    }
    if (!replaced)
        lines.insert(insertAt, entry);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool RegisterSchemeHandler(const TSchemeHandler& AHandler)
{
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (applications.isEmpty() || config.isEmpty())
        return false;

    // Earlier builds registered under another name; their entry would stay
    // listed as a second handler of the scheme.
    bool formerRemoved = false;
    if (!AHandler.FormerDesktopFileName.isEmpty()) {
        const QString former = applications + QLatin1Char('/') + AHandler.FormerDesktopFileName;
        QFile file(former);
        if (file.open(QIODevice::ReadOnly)
            && IsOwnSchemeEntry(QString::fromUtf8(file.readAll()), AHandler.Scheme, AHandler.Executable))
            formerRemoved = QFile::remove(former);
    }

    const TWritten entry = WriteTextFile(applications + QLatin1Char('/') + AHandler.DesktopFileName,
                                         DesktopEntryText(AHandler));
    if (formerRemoved || entry == TWritten::Changed
        || (entry == TWritten::Unchanged && !QFileInfo::exists(applications + QStringLiteral("/mimeinfo.cache"))))
        RefreshDesktopDatabase(applications);

    const QString mimeApps = config + QStringLiteral("/mimeapps.list");
    QString current;
    QFile existing(mimeApps);
    if (existing.exists()) {
        // An unreadable list is left alone rather than replaced by one line.
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        current = QString::fromUtf8(existing.readAll());
        existing.close();
    }
    const TWritten defaultHandler =
        WriteTextFile(mimeApps, WithDefaultHandler(current, AHandler.Scheme, AHandler.DesktopFileName));
    return entry != TWritten::Failed && defaultHandler != TWritten::Failed;
}

} // namespace platform
