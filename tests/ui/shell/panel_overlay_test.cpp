/*
 * Tests PanelOverlay, a widget over a host that shows one panel widget per entry of an
 * OverlayPanels collection and follows its inserts and removals. Helpers build a progress panel
 * and an error panel with an optional retry callback, and find buttons or labels by text inside a
 * panel widget. The tests check that the overlay sits at the host's right edge, that panel buttons
 * remove their entry and call retry, and that both panels render with readable text.
 */
#include "ui/shell/panel_overlay.h"

#include "ui/controls/cadro_text_button.h"

#include "support/control_checks.h"
#include "support/render_checks.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// A panel of the default kind with text only. The overlay shows it with one spinning indicator.
OverlayPanel progressPanel()
{
    OverlayPanel panel;
    panel.text = QStringLiteral("Reading your DAW settings..hold on.");
    return panel;
}

// An error panel with a hint. With a retry callback it offers Retry and Cancel; with an empty one
// it offers only OK.
OverlayPanel errorPanel(std::function<void()> retry)
{
    OverlayPanel panel;
    panel.kind = OverlayPanel::Kind::error;
    panel.text = QStringLiteral("Failed to read Pro Tools I/O Setup");
    panel.hint = QStringLiteral("Make sure Pro Tools is open and accessible");
    panel.retry = std::move(retry);
    return panel;
}

// Returns the first CadroTextButton whose text matches exactly, or null if none does.
CadroTextButton *buttonOf(QWidget *panel, const QString &text)
{
    for (auto *button : panel->findChildren<CadroTextButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Label texts in the order findChildren returns them.
QStringList labelsOf(QWidget *panel)
{
    QStringList texts;
    for (auto *label : panel->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

// overlay is created in its member initializer with host as parent, after host and panels are
// constructed in declaration order, so it can watch panels from the start.
class PanelOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(900, 700);
        // A dark background for the panels and the rendered picture to sit on.
        host.setStyleSheet(QStringLiteral("background: #212429;"));
        host.show();
    }

    QWidget host;
    OverlayPanels panels;
    PanelOverlay *overlay = new PanelOverlay(panels, &host);
};

} // namespace

TEST_F(PanelOverlayTest, Panels_FloatAtTheRightEdgeCentredVertically)
{
    // With no entries the overlay stays hidden.
    EXPECT_FALSE(overlay->isVisible()) << "nothing to show";
    const OverlayPanel::Id progress = panels.insert(progressPanel());
    ASSERT_TRUE(overlay->isVisible());
    QWidget *widget = overlay->panelWidget(progress);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(labelsOf(widget), QStringList{"Reading your DAW settings..hold on."});
    EXPECT_EQ(widget->findChildren<SpinningIndicator *>().size(), 1);

    // QRect::right() is left plus width minus 1, hence the extra 1 after edgeMargin. The vertical
    // centre is allowed 1 px of rounding.
    const auto placedWithin = [&] {
        const QRect box = overlay->geometry();
        EXPECT_EQ(box.right(), host.width() - PanelOverlay::edgeMargin - 1);
        EXPECT_NEAR(box.center().y(), host.height() / 2, 1);
        EXPECT_EQ(box.width(), PanelOverlay::panelWidth) << "the panels cover only themselves";
        EXPECT_EQ(box.height(), overlay->sizeHint().height());
    };
    placedWithin();
    // Checked again after the resize, so the overlay follows the host's new size.
    host.resize(1200, 500);
    placedWithin();

    // A second panel goes under the first; the pair stays centred.
    const int oneHigh = overlay->height();
    panels.insert(errorPanel({}));
    EXPECT_GT(overlay->height(), oneHigh);
    placedWithin();

    panels.remove(progress);
    // Processes pending events, so the panel's widget is gone by the time it is looked up.
    QTest::qWait(0);
    EXPECT_EQ(overlay->panelWidget(progress), nullptr);
    // Removes the remaining error panel through the id at the front of the collection.
    panels.remove(panels.panels().front().id);
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(PanelOverlayTest, ErrorPanel_RetryAndCancelGoBackToThePanels)
{
    int retries = 0;
    const OverlayPanel::Id first = panels.insert(errorPanel([&] { ++retries; }));
    const OverlayPanel::Id second = panels.insert(errorPanel([&] { ++retries; }));
    QWidget *widget = overlay->panelWidget(first);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(labelsOf(widget),
              QStringList({"Failed to read Pro Tools I/O Setup", "Make sure Pro Tools is open and accessible"}));
    QPointer<QWidget> firstWidget = widget;

    CadroTextButton *retry = buttonOf(widget, QStringLiteral("Retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->variant(), CadroTextButtonVariant::primary);
    // Retry calls the callback once and removes its entry at once. The widget lingers until events
    // are processed.
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(panels.find(first), nullptr);
    QTest::qWait(0);
    EXPECT_TRUE(firstWidget.isNull()) << "the panel's widget goes once its click has ended";

    CadroTextButton *cancel = buttonOf(overlay->panelWidget(second), QStringLiteral("Cancel"));
    ASSERT_NE(cancel, nullptr);
    // Cancel removes the second entry without calling its retry.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(panels.panels().empty());
}

TEST_F(PanelOverlayTest, ErrorPanel_WithNothingToRetry_OnlyTellsAndOKClosesIt)
{
    const OverlayPanel::Id id = panels.insert(errorPanel({}));
    QWidget *widget = overlay->panelWidget(id);
    ASSERT_NE(widget, nullptr);
    QStringList buttons;
    for (auto *button : widget->findChildren<CadroTextButton *>())
        buttons << button->text();
    // Without a retry callback the panel offers only OK.
    EXPECT_EQ(buttons, QStringList{"OK"});
    QTest::mouseClick(buttonOf(widget, QStringLiteral("OK")), Qt::LeftButton);
    EXPECT_TRUE(panels.panels().empty());
}

// Both panels readable over a screen; the picture stays in the build folder (panel_overlay.png).
TEST_F(PanelOverlayTest, RendersBothPanels)
{
    auto *screen = new QLabel(QStringLiteral("Import"), &host);
    screen->setStyleSheet(QStringLiteral("color: white; font-size: 28px;"));
    screen->move(40, 40);
    screen->show();
    panels.insert(progressPanel());
    panels.insert(errorPanel([] {}));
    // Both helpers report nothing wrong with text or controls over the overlay.
    EXPECT_EQ(test::unreadableParts(*overlay), QStringList{});
    EXPECT_EQ(test::mismatchedControls(*overlay), QStringList{});
    const QStringList texts = test::shownTexts(*overlay);
    for (const char *text : {"Failed to read Pro Tools I/O Setup", "Retry", "Cancel"})
        EXPECT_TRUE(texts.contains(QLatin1String(text))) << text << " in " << texts.join(", ").toStdString();
    const QImage image = host.grab().toImage();
    EXPECT_FALSE(image.isNull());
    // CADRO_BUILD_DIR is joined to the file name by string-literal concatenation at compile time.
    image.save(QStringLiteral(CADRO_BUILD_DIR "/panel_overlay.png"));
}
