// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/application.h"

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* AReceiver, QEvent* AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (...) {
        if (!FOnException)
            throw;
        // The handler's message box runs an event loop of its own; an exception
        // that recurs in it would otherwise open box inside box without end.
        if (FHandling.exchange(true))
            return false;
        struct TReset
        {
            std::atomic<bool>& Flag;
            ~TReset() { Flag = false; }
        } reset{FHandling};
        FOnException(AReceiver, std::current_exception());
        return false;
    }
}

void TApplication::SetOnException(TExceptionHandler AHandler)
{
    FOnException = std::move(AHandler);
}
