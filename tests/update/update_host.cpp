// SPDX-License-Identifier: GPL-2.0-or-later
// A small program around the update dialog, for the tests that need a real
// process: a completed update ends the process it runs in.
//
// usage: update_host SERVICE-URL PUBLIC-KEY [close-during-download | quit-when-done]
//
// It runs the dialog as the program does, with this executable as the one to
// replace, and plays the user: it clicks "Update" when offered, and "Close"
// once the outcome shows (or, with close-during-download, as soon as bytes
// arrive; with quit-when-done it quits instead of closing). It prints what it
// saw. Exit status 3: the dialog closed without a restart; 4: nothing happened
// in time; 5: quit after the outcome.

#include "forms/main_window.h"
#include "forms/progress_bar.h"
#include "forms/update_dialog.h"
#include "platform/signature.h"
#include "update/update.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

void Say(const QString& AText)
{
    std::printf("%s\n", qPrintable(AText));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.value(3);
    const bool closeDuringDownload = mode == QLatin1StringView("close-during-download");
    const bool quitWhenDone = mode == QLatin1StringView("quit-when-done");

    TFrmMain main(QStringList(), QCoreApplication::applicationFilePath());
    TUpdateTarget target = TUpdateTarget::Running();
    target.BaseURL = args[1];
    target.PublisherKey = platform::ReadKeyHex(args[2]);

    QPointer<TFrmUpdate> dialog = TFrmUpdate::Create(&main, target);
    QObject::connect(dialog, &QObject::destroyed, &app, [&] {
        Say(QStringLiteral("closed"));
        app.exit(3);
    });

    QTimer user;
    bool clicked = false;
    QObject::connect(&user, &QTimer::timeout, &app, [&] {
        auto* shown = qobject_cast<TFrmUpdate*>(QApplication::activeModalWidget());
        if (!shown)
            return;
        const QString heading = shown->LabelHeading->text();
        if (!clicked && shown->ButtonUpdate->isVisible() && shown->ButtonUpdate->isEnabled()) {
            Say(QStringLiteral("offered build %1 to build %2")
                    .arg(shown->Update->UpdateVersion())
                    .arg(shown->Update->ClientVersion()));
            clicked = true;
            shown->ButtonUpdate->click();
        } else if (closeDuringDownload && shown->ProgressBar->value() > 0) {
            Say(QStringLiteral("closing during the download"));
            shown->ButtonClose->click();
        } else if (heading == QLatin1StringView("Update successful!") || heading == QLatin1StringView("Update failed!")) {
            Say(heading + QLatin1Char(' ') + shown->LabelMessage->text());
            if (quitWhenDone)
                app.exit(5);
            else
                shown->ButtonClose->click();
        } else if (!shown->ButtonUpdate->isVisible()) {
            Say(shown->LabelMessage->text());
            shown->ButtonClose->click();
        }
    });
    user.start(10);
    QTimer::singleShot(60'000, &app, [&] { app.exit(4); });
    return app.exec();
}
