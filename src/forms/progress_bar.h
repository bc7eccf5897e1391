// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QProgressBar>

// A progress bar with the states a task bar button also shows: a failed
// transfer turns the bar red.
class TProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    enum class TState { Normal, Error };

    explicit TProgressBar(QWidget* AParent = nullptr);

    TState State() const { return FState; }
    void SetState(TState AState);

private:
    TState FState = TState::Normal;
};
