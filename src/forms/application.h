// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QApplication>

#include <atomic>
#include <exception>
#include <functional>

// The application object. Exceptions that escape an event handler are caught
// here and handed to the installed handler, after which the event loop goes on.
// Exceptions raised while the handler runs are dropped.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    using TExceptionHandler = std::function<void(QObject* ASender, std::exception_ptr AException)>;

    TApplication(int& argc, char** argv);

    bool notify(QObject* AReceiver, QEvent* AEvent) override;

    // Without a handler an exception propagates as it would without this class.
    void SetOnException(TExceptionHandler AHandler);

private:
    TExceptionHandler FOnException;
    std::atomic<bool> FHandling{false};
};
