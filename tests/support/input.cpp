/*
 * Finds widgets under a parent, by object name or by tile text, and clicks them. A missing target
 * is reported through GoogleTest's fatal assertions.
 */
#include "support/input.h"

#include "ui/controls/cadro_tile.h"

#include <QAbstractButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace cadro::test {

void clickButton(QWidget *in, const QString &name)
{
    auto *button = in->findChild<QAbstractButton *>(name);
    // ASSERT_NE returns only from this void function, so the calling test carries on unless it
    // checks HasFatalFailure().
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
}

void clickShownButton(QWidget *in, const QString &name)
{
    for (QAbstractButton *button : in->findChildren<QAbstractButton *>(name)) {
        // isVisibleTo(in) judges visibility relative to in, so this works while in itself is not
        // shown; the first such button in findChildren() order is clicked.
        if (button->isVisibleTo(in)) {
            button->click();
            return;
        }
    }
    FAIL() << "no visible button " << name.toStdString();
}

void tapTile(QWidget *in, const QString &text)
{
    for (CadroTile *tile : in->findChildren<CadroTile *>()) {
        if (tile->text() == text && tile->isVisibleTo(in)) {
            tile->click();
            return;
        }
    }
    FAIL() << "no tile " << text.toStdString();
}

} // namespace cadro::test
