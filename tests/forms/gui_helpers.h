#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Points the XDG data and config folders at a fresh temporary folder for the
// life of the object, so that settings and registrations never touch the user's.
class TTempXdg
{
public:
    TTempXdg()
        : FOldData(qgetenv("XDG_DATA_HOME"))
        , FOldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(DataHome()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()));
    }
    ~TTempXdg()
    {
        qputenv("XDG_DATA_HOME", FOldData);
        qputenv("XDG_CONFIG_HOME", FOldConfig);
    }

    QString Root() const { return FDir.path(); }
    QString DataHome() const { return FDir.path() + QStringLiteral("/data"); }
    QString ConfigHome() const { return FDir.path() + QStringLiteral("/config"); }
    QString SettingsFile() const { return DataHome() + QStringLiteral("/Portolan/settings.dat"); }
    QString DesktopEntry() const { return DataHome() + QStringLiteral("/applications/portolan.desktop"); }
    QString MimeApps() const { return ConfigHome() + QStringLiteral("/mimeapps.list"); }

private:
    QTemporaryDir FDir;
    QByteArray FOldData;
    QByteArray FOldConfig;
};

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
