// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "forms/settings_file.h"
#include "support/temp_xdg.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// A game executable that exists, stored as the game in the settings file, so
// that start-up opens no settings dialog; its path, or an empty text when
// either step failed.
inline QString StoreExistingGame(const TTempXdg& AXdg)
{
    const QString game = AXdg.CreateFile(QStringLiteral("quake3"));
    return !game.isEmpty() && WriteSettingsFile(SettingsFileName(), game) ? game : QString();
}

// Once a modal widget of type T is shown, runs AAction on it (from the event
// loop of that modal widget). A modal widget that never comes is a failure;
// one that AAction leaves open is closed so the test cannot hang.
template <class T>
class TOnModal
{
public:
    explicit TOnModal(std::function<void(T*)> AAction, int ATimeoutMs = 5000)
        : FAction(std::move(AAction))
        , FTimeoutMs(ATimeoutMs)
    {
        FClock.start();
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { Poll(); });
        FTimer.start();
    }
    ~TOnModal()
    {
        FTimer.stop();
    }

    bool Ran() const { return FRan; }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (T* widget = qobject_cast<T*>(modal); widget && widget->isVisible()) {
            FTimer.stop();
            FRan = true;
            FAction(widget);
            QTimer::singleShot(FTimeoutMs, [left = QPointer<T>(widget)] {
                if (left && left->isVisible()) {
                    ADD_FAILURE() << "a modal " << left->metaObject()->className() << " was left open";
                    End(left);
                }
            });
            return;
        }
        if (FClock.elapsed() > FTimeoutMs) {
            FTimer.stop();
            if (modal) {
                ADD_FAILURE() << "an unexpected modal widget " << modal->metaObject()->className() << " was open";
                End(modal);
            }
        }
    }

    static void End(QWidget* AWidget)
    {
        if (auto* dialog = qobject_cast<QDialog*>(AWidget))
            dialog->done(QDialog::Rejected);
        else
            AWidget->close();
    }

    std::function<void(T*)> FAction;
    int FTimeoutMs;
    QTimer FTimer;
    QElapsedTimer FClock;
    bool FRan = false;
};

// Lets the event loop run deferred deletions.
inline void ProcessDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
