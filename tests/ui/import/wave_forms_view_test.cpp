// The track list on screen: clicks on the rows, rename in place and Cmd+Z through the real key dispatch.

#include "ui/import/wave_forms.h"
#include "ui/import/wave_forms_state.h"

#include "core/app_container.h"
#include "platform/gui/qt_hot_key_manager.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

bool viewWaitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 20000);
}

class TrackListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform().setHotKeyManager(std::make_shared<QtHotKeyManager>());
        for (const char *name : {"Kick", "Snare", "Hats"}) {
            auto track = std::make_shared<Instrument>(QString::fromLatin1(name) + ".wav", QString::fromLatin1(name), 0xFF3366AA,
                                                      Json::object(), QStringLiteral("drums"),
                                                      makeFile(QStringLiteral("/stems/") + name + ".wav"));
            container.read(instrumentNotifierProvider).tracks->push_back(track);
        }
        window.resize(1100, 700);
        list = new WaveForms(container, &window);
        list->setGeometry(window.rect());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(viewWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
        list->open();
        ASSERT_TRUE(viewWaitFor([&] { return list->state() && list->state()->_hotKeyCmdZ.has_value(); }));
        list->refresh();
    }

    InstrumentRef track(int row) { return (*container.read(instrumentNotifierProvider).tracks)[size_t(row)]; }

    TrackRowLayout layoutOf(int row)
    {
        list->refresh();
        return layoutTrackRow(list->view()->visualRect(list->model()->index(row)), *track(row));
    }

    QWidget *viewport() { return list->view()->viewport(); }

    QString marks()
    {
        QString out;
        for (int row = 0; row < 3; ++row)
            out += track(row)->isSelected ? QLatin1Char('x') : QLatin1Char('.');
        return out;
    }

    LogCapture log;
    AppContainer container;
    QWidget window;
    WaveForms *list = nullptr;
};

TEST_F(TrackListViewTest, Clicks_MarkRowsWithTheModifiersOfTheClickAndOutsideClears)
{
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, layoutOf(2).leftInfo.center());
    EXPECT_EQ(marks(), "..x");
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, layoutOf(0).rightInfo.center());
    EXPECT_EQ(marks(), "xxx");
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, layoutOf(1).left.center());
    EXPECT_EQ(marks(), "x.x");
    // The row's own controls leave the marks alone.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, layoutOf(1).more.center());
    EXPECT_EQ(marks(), "x.x");
    QWidget *menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "the more button opens the track menu";
    EXPECT_EQ(menu->objectName(), "trackMenu");
    menu->close();
    // Below the footer: outside every row.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, viewport()->height() - 5));
    EXPECT_EQ(marks(), "...");
}

TEST_F(TrackListViewTest, Rename_TypedLettersWalkBackOneCmdZAtATimeThenTheOldName)
{
    QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, layoutOf(0).name.center());
    QLineEdit *field = nullptr;
    ASSERT_TRUE(viewWaitFor([&] {
        field = list->findChild<QLineEdit *>(QStringLiteral("trackNameField"));
        return field && field->hasFocus() && field->selectedText() == QLatin1String("Kick");
    })) << log.dump();
    EXPECT_TRUE(track(0)->selected);

    QTest::keyClicks(field, QStringLiteral("Bass"));
    EXPECT_EQ(track(0)->name, "Bass");
    EXPECT_EQ(container.read(instrumentNotifierProvider).history.size(), 4u);

    // Cmd+Z goes to the window, where the key dispatch takes it before the field.
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        const size_t before = container.read(instrumentNotifierProvider).history.size();
        QTest::keyClick(window.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(viewWaitFor([&] { return container.read(instrumentNotifierProvider).history.size() < before; }));
        seen << field->text();
    }
    EXPECT_EQ(seen, (QStringList{"Bas", "Ba", "B", "Kick"}));
    EXPECT_EQ(track(0)->name, "Kick");

    // Return ends rename mode; the field goes.
    QTest::keyClicks(field, QStringLiteral("Bd"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(viewWaitFor([&] { return !list->findChild<QLineEdit *>(QStringLiteral("trackNameField")); }));
    EXPECT_FALSE(track(0)->selected);
}

TEST_F(TrackListViewTest, Rename_ADoubleClickThroughTheWindowMarksNothingSoTheNameStaysAsTyped)
{
    // Through the window, as the window system delivers it: press, release, then the double click.
    const QPoint name = viewport()->mapTo(&window, layoutOf(1).name.center());
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, name);
    QLineEdit *field = nullptr;
    ASSERT_TRUE(viewWaitFor([&] {
        field = list->findChild<QLineEdit *>(QStringLiteral("trackNameField"));
        return field && field->hasFocus() && field->selectedText() == QLatin1String("Snare");
    })) << log.dump();
    // Longer than a double click may take: the first click never counts as a click on the row.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_EQ(marks(), "...");

    QTest::keyClicks(field, QStringLiteral("Rim"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(viewWaitFor([&] { return !list->findChild<QLineEdit *>(QStringLiteral("trackNameField")); }));
    EXPECT_EQ(track(1)->name, "Rim");
    EXPECT_EQ(marks(), "...");

    // A single click on the name area is still a click on the row, once no second click came.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, viewport()->mapTo(&window, layoutOf(2).name.center()));
    EXPECT_TRUE(viewWaitFor([&] { return marks() == QLatin1String("..x"); })) << marks().toStdString();
}

} // namespace

namespace {

TEST_F(TrackListViewTest, ProgressLine_DeadCompanionText_ShowsWholeBesideTheButtons)
{
    auto &flow = container.read(importStateFlowProvider);
    flow.processing = true;
    flow.setCompanionAnswering(false);
    for (const int width : {1100, 900, 700}) {
        SCOPED_TRACE(width);
        window.resize(width, 700);
        list->setGeometry(window.rect());
        list->refresh();
        QCoreApplication::processEvents();
        auto *line = list->findChild<QLabel *>(QStringLiteral("progressLine"));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text(), companionNotAnsweringText());
        EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "the line is cut";
        const QRect lineRect(line->mapTo(&window, QPoint()), line->size());
        for (QAbstractButton *button : list->findChild<QWidget *>(QStringLiteral("trackBottomBar"))->findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                EXPECT_FALSE(lineRect.intersects(QRect(button->mapTo(&window, QPoint()), button->size()))) << button->objectName().toStdString();
        }
        window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/track_list_companion_%1.png").arg(width));
    }
}

} // namespace
