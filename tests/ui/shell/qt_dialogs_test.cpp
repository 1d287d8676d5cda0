// Qt's own dialogs (the file dialog, message boxes) draw with the application's palette and no
// style sheet of ours: every word in them must read on the app's colours as the program sets them.

#include "platform/gui/qt_file_dialogs.h"

#include "core/async.h"
#include "support/render_checks.h"
#include "support/test_support.h"
#include "ui/controls/app_colors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Each shown drop-down, column header, button and label: its words on what it draws behind them.
QStringList faintWords(QWidget &dialog)
{
    // Collects one line for each failing widget, giving its class, its text, both colours and the
    // ratio to two decimals.
    QStringList faults;
    const auto check = [&faults](QWidget *widget, QPalette::ColorRole role, const QString &what) {
        // Hidden widgets, and any under 10 px in either direction, are skipped.
        if (!widget->isVisible() || widget->width() < 10 || widget->height() < 10)
            return;
        // Inside its frame, which may be drawn in another colour than its face.
        const QRect face = widget->rect().adjusted(3, 3, -3, -3);
        // The colour most of its picture shows: what its words are drawn on.
        const QImage picture = widget->grab(face).toImage().convertToFormat(QImage::Format_RGB32);
        const QColor behind = mostSeenColour(picture, picture.rect());
        // The text colour is laid over the measured background, so a translucent palette colour is
        // judged as it appears on screen.
        const QColor words = composedOver(widget->palette().color(QPalette::Active, role), behind);
        const double ratio = contrastRatio(words, behind);
        if (ratio < 4.5)
            faults << QStringLiteral("%1 \"%2\": %3 on %4, %5:1").arg(widget->metaObject()->className(), what, words.name(),
                                                                   behind.name(), QString::number(ratio, 'f', 2));
    };
    for (QComboBox *box : dialog.findChildren<QComboBox *>())
        check(box, QPalette::ButtonText, box->currentText());
    for (QHeaderView *header : dialog.findChildren<QHeaderView *>())
        check(header, QPalette::ButtonText, header->objectName());
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        if (!button->text().isEmpty())
            check(button, button->foregroundRole(), button->text());
    }
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            check(label, label->foregroundRole(), label->text());
    }
    // Keeps only the helper's findings that concern contrast.
    for (const QString &fault : unreadableParts(dialog)) {
        if (fault.contains(QLatin1String("contrast")))
            faults << fault;
    }
    return faults;
}

// Returns the first visible top-level widget inheriting the given class, or null if there is none.
QWidget *shownTopLevel(const char *className)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits(className))
            return widget;
    }
    return nullptr;
}

} // namespace

TEST(QtDialogs, Palette_EveryWordRoleReadsOnTheBackgroundItIsDrawnOn)
{
    // The test main sets the program's theme, as the program does at start.
    const QPalette palette = QApplication::palette();
    const struct
    {
        QPalette::ColorRole words;
        QPalette::ColorRole behind;
    } pairs[] = {
        {QPalette::WindowText, QPalette::Window},   {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},   {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight}, {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::PlaceholderText, QPalette::Base}, {QPalette::Link, QPalette::Base},
    };
    for (const auto &pair : pairs) {
        // The background role is laid over appColor first, and the text role over that result, so
        // translucent roles are judged as they are shown.
        const QColor behind = composedOver(palette.color(QPalette::Active, pair.behind), appColor);
        const QColor words = composedOver(palette.color(QPalette::Active, pair.words), behind);
        EXPECT_GE(contrastRatio(words, behind), 4.5) << "role " << int(pair.words) << " on role " << int(pair.behind) << ": "
                                                     << words.name().toStdString() << " on " << behind.name().toStdString();
    }
}

TEST(QtDialogs, FileDialog_PathHeadersFileTypeAndButtonsReadOnTheAppColours)
{
    TempFolder folder;
    // Two empty session files, so the dialog lists something in its file view.
    for (const char *name : {"Demo Song.ptx", "Second Song.ptx"}) {
        QFile file(folder.file(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QtFileDialogs dialogs;
    bool answered = false;
    FileDialogOptions options;
    options.title = QStringLiteral("Open session");
    options.extensions = {QStringLiteral("ptx")};
    options.initialDirectory = folder.path();
    // pickFiles waits for the user's answer, so it runs detached and sets answered once it
    // returns.
    detach([](QtFileDialogs *dialogs, FileDialogOptions options, bool *answered) -> QCoro::Task<> {
        co_await dialogs->pickFiles(options);
        *answered = true;
    }(&dialogs, options, &answered));
    QWidget *dialog = nullptr;
    // The predicate stores the found dialog as it polls.
    ASSERT_TRUE(waitUntil([&] { return (dialog = shownTopLevel("QFileDialog")) != nullptr; }));
    // The cast is sound because the widget was found by inheriting QFileDialog.
    auto *fileDialog = static_cast<QFileDialog *>(dialog);
    // Laid out as the user sees it, with the session files listed.
    dialog->resize(760, 480);
    // Waits until the dialog's folder holds both files before checking what it shows.
    ASSERT_TRUE(waitUntil([&] { return fileDialog->directory().entryList(QDir::Files).size() == 2; }));
    QCoreApplication::processEvents();

    EXPECT_EQ(faintWords(*dialog), QStringList{});
    dialog->grab().save(QStringLiteral(CADRO_BUILD_DIR "/qt_file_dialog.png"));

    // Rejecting ends the pick, and the detached coroutine then sets answered.
    fileDialog->reject();
    EXPECT_TRUE(waitUntil([&] { return answered; }));
}

TEST(QtDialogs, MessageBox_TextAndButtonsReadOnTheAppColours)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Cadro!"), QStringLiteral("Pro Tools is not answering."),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // show rather than exec keeps the test in control while the box is open.
    box.show();
    ASSERT_TRUE(waitUntil([&] { return box.isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(faintWords(box), QStringList{});
    box.grab().save(QStringLiteral(CADRO_BUILD_DIR "/qt_message_box.png"));
}
