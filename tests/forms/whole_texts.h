// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "forms/translations.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// English, the source language, and every translation the program carries.
inline QStringList TestLanguages()
{
    return QStringList{QStringLiteral("en")} + AvailableLanguages();
}

// The program's texts, and Qt's own, in ALanguage while the scope lasts.
class TLanguageScope
{
public:
    explicit TLanguageScope(const QString& ALanguage)
    {
        if (ALanguage == QLatin1String("en"))
            return;
        auto own = std::make_unique<QTranslator>();
        EXPECT_TRUE(own->load(QStringLiteral("portolan_") + ALanguage, QStringLiteral(":/i18n")))
            << ALanguage.toStdString();
        QCoreApplication::installTranslator(own.get());
        FTranslators.push_back(std::move(own));
        auto qt = std::make_unique<QTranslator>();
        if (qt->load(QStringLiteral("qtbase_") + ALanguage, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt.get());
            FTranslators.push_back(std::move(qt));
        }
    }
    ~TLanguageScope()
    {
        for (const auto& translator : FTranslators)
            QCoreApplication::removeTranslator(translator.get());
    }

private:
    std::vector<std::unique_ptr<QTranslator>> FTranslators;
};

namespace whole_texts {

inline QRect InWindow(const QWidget* AWidget, const QWidget* AWindow)
{
    return {AWidget->mapTo(AWindow, QPoint()), AWidget->size()};
}

// Whether AWidget lies whole inside every widget around it, up to AWindow,
// and no other widget of the window lies over it.
inline bool Unhidden(const QWidget* AWidget, const QWidget* AWindow)
{
    const QRect rect = InWindow(AWidget, AWindow);
    for (const QWidget* around = AWidget->parentWidget(); around; around = around->parentWidget()) {
        if (!InWindow(around, AWindow).contains(rect))
            return false;
        if (around == AWindow)
            break;
    }
    for (const QWidget* other : AWindow->findChildren<QWidget*>()) {
        if (other == AWidget || !other->isVisibleTo(AWindow) || other->isAncestorOf(AWidget)
            || AWidget->isAncestorOf(other) || other->isWindow())
            continue;
        if (InWindow(other, AWindow).intersects(rect))
            return false;
    }
    return true;
}

inline std::string Name(const QWidget* AWidget, const QString& AText)
{
    return (AWidget->objectName().isEmpty() ? std::string(AWidget->metaObject()->className())
                                            : AWidget->objectName().toStdString())
        + " \"" + AText.toStdString() + "\"";
}

// A caption as a button draws it: "&&" is one ampersand, "&" marks the shortcut.
inline QString Drawn(const QString& ACaption)
{
    QString drawn;
    for (qsizetype i = 0; i < ACaption.size(); ++i) {
        if (ACaption[i] == QLatin1Char('&') && i + 1 < ACaption.size())
            ++i;
        drawn += ACaption[i];
    }
    return drawn;
}

} // namespace whole_texts

// What of AWindow's visible labels, push buttons and list headers shows less
// than its whole text, cut by its own size, by what holds it, or covered by
// another widget, one line each. Empty when every text shows whole.
inline std::string CutTexts(QWidget* AWindow)
{
    using namespace whole_texts;
    std::string cut;
    for (QLabel* label : AWindow->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(AWindow) || label->text().isEmpty())
            continue;
        const QSize hint = label->sizeHint();
        const bool whole = label->wordWrap()
            ? label->height() >= label->heightForWidth(label->width())
            : label->width() >= hint.width() && label->height() >= hint.height();
        if (!whole)
            cut += "\n" + (Name(label, label->text()) + " needs " + std::to_string(hint.width()) + "x"
                          + std::to_string(label->wordWrap() ? label->heightForWidth(label->width()) : hint.height())
                          + ", has " + std::to_string(label->width()) + "x" + std::to_string(label->height()));
        else if (!Unhidden(label, AWindow))
            cut += "\n" + (Name(label, label->text()) + " is partly hidden");
    }
    for (QPushButton* button : AWindow->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(AWindow) || button->text().isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        if (button->autoDefault() || button->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        // The room the style draws a caption in.
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const int needed = button->fontMetrics().horizontalAdvance(Drawn(button->text()));
        if (room.width() < needed)
            cut += "\n" + (Name(button, button->text()) + " needs " + std::to_string(needed) + " px, has "
                          + std::to_string(room.width()));
        else if (!Unhidden(button, AWindow))
            cut += "\n" + (Name(button, button->text()) + " is partly hidden");
    }
    for (QHeaderView* header : AWindow->findChildren<QHeaderView*>()) {
        if (!header->isVisibleTo(AWindow) || !header->model())
            continue;
        for (int i = 0; i < header->count(); ++i) {
            const QAbstractItemModel* model = header->model();
            const QString text = model->headerData(i, header->orientation(), Qt::DisplayRole).toString();
            // A column with an icon shows the icon; its text is the hint.
            const bool icon = !model->headerData(i, header->orientation(), Qt::DecorationRole).value<QIcon>().isNull();
            if (header->isSectionHidden(i) || text.isEmpty() || icon)
                continue;
            if (header->sectionSize(i) < header->sectionSizeHint(i))
                cut += "\n" + (Name(header->parentWidget(), text) + " header needs "
                              + std::to_string(header->sectionSizeHint(i)) + " px, has "
                              + std::to_string(header->sectionSize(i)));
        }
    }
    return cut;
}
