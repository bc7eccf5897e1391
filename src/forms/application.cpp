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
        FOnException(AReceiver, std::current_exception());
        return false;
    }
}

void TApplication::SetOnException(TExceptionHandler AHandler)
{
    FOnException = std::move(AHandler);
}
