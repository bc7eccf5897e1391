// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/application.h"
#include "forms/command_line.h"
#include "forms/default_font.h"
#include "forms/main_window.h"
#include "forms/translations.h"
#include "platform/desktop_names.h"
#include "platform/main_thread.h"

#include <QFontDatabase>
#include <QLocale>

#include <cstdio>
#include <memory>

namespace {

// --help and --version answer on a terminal, also one without a display.
int PrintInformation(int argc, char** argv, TInformation AInformation)
{
    QCoreApplication app(argc, argv);
    InstallTranslations(app, QLocale::system().uiLanguages());
    const QByteArray text = (AInformation == TInformation::Help ? UsageText() : VersionText()).toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const TInformation information = InformationRequest(arguments); information != TInformation::None)
        return PrintInformation(argc, argv, information);

    TApplication app(argc, argv);
    // Qt shows no window by itself; Initialize shows the main window or never does.
    QApplication::setApplicationName(QStringLiteral("Portolan"));
    // Ties the windows to the installed menu entry and its icon.
    QApplication::setDesktopFileName(QLatin1String(platform::AppId));
    QApplication::setFont(ChooseDefaultFont(QFontDatabase::families(),
                                            QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()));
    // Before any window exists: texts are translated when they are set.
    InstallTranslations(app, QLocale::system().uiLanguages());
    // From here on no background completion is handed to the windows.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                     [] { platform::SetApplicationTerminated(true); });

    auto mainWindow = std::make_unique<TFrmMain>(QCoreApplication::arguments().mid(1),
                                                 QCoreApplication::applicationFilePath());
    mainWindow->Initialize();
    const int status = mainWindow->IsClosed() ? mainWindow->ExitCode() : app.exec();
    // A dialog that ended before any event loop ran (link mode) still waits to be freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::SetApplicationTerminated(true);
    mainWindow.reset();
    return status;
}
