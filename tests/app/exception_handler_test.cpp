// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/application.h"
#include "forms/main_window.h"

#include "forms/gui_helpers.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

namespace {

const QEvent::Type ThrowEvent = QEvent::Type(QEvent::User + 1);

struct TNotAnStdException
{
    int Code;
};

// Throws from its event handler whatever the current test asks for.
class TThrower : public QObject
{
public:
    std::function<void()> Throw;
    int Handled = 0;

protected:
    bool event(QEvent* AEvent) override
    {
        if (AEvent->type() != ThrowEvent)
            return QObject::event(AEvent);
        ++Handled;
        Throw();
        return true;
    }
};

struct TShownBox
{
    bool Shown = false;
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
};

class ExceptionHandler : public testing::Test
{
protected:
    ExceptionHandler()
        : Main(QStringList(), QStringLiteral("/usr/bin/portolan"))
    {
        StoreExistingGame(Xdg);
        Main.Initialize();
    }

    // Runs ARaise; the error box that it brings up is read and closed with its button.
    TShownBox Catch(const std::function<void()>& ARaise)
    {
        TShownBox box;
        TOnModal<QMessageBox> onBox([&](QMessageBox* ABox) {
            box.Shown = true;
            box.Title = ABox->windowTitle();
            box.Text = ABox->text();
            box.Icon = ABox->icon();
            for (QAbstractButton* button : ABox->buttons())
                box.Buttons << button->text();
            ABox->buttons().first()->click();
        });
        ARaise();
        return box;
    }

    TTempXdg Xdg;
    TFrmMain Main;
};

const QString ErrorText = QStringLiteral(
    "An error occured!\r\n\r\nPlease submit a bug report with detailed steps to reproduce this.");

} // namespace

TEST_F(ExceptionHandler, ShowsTheFixedBoxWhateverTheExceptionAndCarriesOn)
{
    const std::pair<const char*, std::function<void()>> exceptions[] = {
        {"runtime_error", [] { throw std::runtime_error("a message that must not be shown"); }},
        {"logic_error with empty text", [] { throw std::logic_error(""); }},
        {"bad_alloc", [] { throw std::bad_alloc(); }},
        {"an int", [] { throw 42; }},
        {"a class of our own", [] { throw TNotAnStdException{7}; }},
    };
    TThrower thrower;
    for (const auto& [name, raise] : exceptions) {
        SCOPED_TRACE(name);
        thrower.Throw = raise;
        const TShownBox box = Catch([&] {
            QEvent event(ThrowEvent);
            QCoreApplication::sendEvent(&thrower, &event);
        });
        EXPECT_TRUE(box.Shown);
        EXPECT_EQ(box.Title, QStringLiteral("Error"));
        EXPECT_EQ(box.Text, ErrorText);
        EXPECT_EQ(box.Icon, QMessageBox::Critical);
        EXPECT_EQ(box.Buttons, QStringList{QStringLiteral("Close")});
    }
    EXPECT_EQ(thrower.Handled, int(std::size(exceptions)));

    // The event loop goes on with the next event.
    thrower.Throw = [] {};
    QCoreApplication::postEvent(&thrower, new QEvent(ThrowEvent));
    QCoreApplication::processEvents();
    EXPECT_EQ(thrower.Handled, int(std::size(exceptions)) + 1);
}

TEST_F(ExceptionHandler, CatchesWhatATimerSlotThrowsInsideTheEventLoop)
{
    bool after = false;
    const TShownBox box = Catch([&] {
        QEventLoop loop;
        QTimer::singleShot(0, &Main, [] { throw std::runtime_error("from a slot"); });
        QTimer::singleShot(50, &loop, [&] {
            after = true;
            loop.quit();
        });
        loop.exec();
    });
    EXPECT_TRUE(box.Shown);
    EXPECT_EQ(box.Text, ErrorText);
    EXPECT_TRUE(after);
}

TEST_F(ExceptionHandler, ExceptionsWhileTheBoxIsOpenOpenNoFurtherBox)
{
    // Each exception comes from a timer of its own: a timer does not fire
    // again while its own slot runs.
    int thrown = 0;
    auto source = std::make_unique<QObject>(); // its end cancels the timers still pending
    QTimer recurring;
    recurring.setInterval(1);
    QObject::connect(&recurring, &QTimer::timeout, source.get(), [&] {
        QTimer::singleShot(1, source.get(), [&] {
            ++thrown;
            throw std::runtime_error("again");
        });
    });
    // Closes every box but the first, so that boxes opened inside it fail the
    // test instead of hanging it.
    QMessageBox* first = nullptr;
    int nested = 0;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box != first && box->isVisible()) {
                ++nested;
                box->done(QMessageBox::Close);
            }
        }
    });

    QEventLoop loop;
    TOnModal<QMessageBox> onBox([&](QMessageBox* ABox) {
        first = ABox;
        closer.start();
        // The exception keeps recurring while the box is open.
        QEventLoop open;
        QTimer enough;
        enough.setInterval(1);
        QObject::connect(&enough, &QTimer::timeout, &open, [&] {
            if (thrown >= 20) {
                recurring.stop();
                open.quit();
            }
        });
        enough.start();
        QTimer::singleShot(10000, &open, &QEventLoop::quit);
        open.exec();
        recurring.stop();
        source.reset();
        closer.stop();
        ABox->done(QMessageBox::Close);
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
    });
    recurring.start();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();

    EXPECT_TRUE(onBox.Ran());
    EXPECT_GE(thrown, 20);
    EXPECT_EQ(nested, 0);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
