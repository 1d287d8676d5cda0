/*
 * Tests for the shared controls and for the checks that the render tests lean on. Each control is
 * built alone and driven by sent events or direct calls: text buttons by size and variant, the
 * checkbox, the segmented toggle, the round button with its remove badge, the tile and the
 * spinner. The colour tests measure contrast ratios after composing translucent colours over the
 * surfaces they stand on. The check tests feed mismatchedControls and unreadableParts small
 * widgets with known faults, and expect a clean result on the shared controls. A gallery of every
 * control is checked and saved as a picture in the build folder.
 */
#include "core/import/logic_palette.h"
#include "core/import/pro_tools_palette.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_combo_box.h"
#include "ui/controls/cadro_field_button.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/cadro_tile.h"
#include "ui/controls/custom_circular_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/elegant_toggle.h"
#include "ui/controls/spinner.h"
#include "ui/controls/walk_card.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_style.h"

#include "support/control_checks.h"
#include "support/render_checks.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace cadro;

namespace {

// Sends the enter or leave event straight to the widget instead of moving a real cursor, so hover
// state changes even when no window is under the mouse; (5, 5) is given as the local, window and
// screen position alike.
void hover(QWidget &widget, bool on)
{
    if (on) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// Height and font pixel size must match exactly; a width of 0 only asks that the button be wider
// than its label, e.g. sm must be 25 px high with a 12 px font, while wide is held at 150 px.
TEST(CadroTextButton, SizesGiveTheirBoxes)
{
    struct Case
    {
        Sizes size;
        int height;
        int width; // 0: from the content
        int font;
    } cases[] = {{Sizes::sm, 25, 0, 12}, {Sizes::md, 35, 0, 13}, {Sizes::wide, 35, 150, 13},
                 {Sizes::lg, 40, 200, 16}, {Sizes::lgFit, 40, 0, 13}};
    // A fresh button per case, so one size's font or hint cannot carry into the next.
    for (const Case &c : cases) {
        CadroTextButton button(CadroTextButtonVariant::primary, c.size, QStringLiteral("Confirm"));
        EXPECT_EQ(button.sizeHint().height(), c.height);
        // For content-sized buttons, a width above the advance of "Confirm" shows that some
        // padding surrounds the label.
        if (c.width)
            EXPECT_EQ(button.sizeHint().width(), c.width);
        else
            EXPECT_GT(button.sizeHint().width(), button.fontMetrics().horizontalAdvance(QStringLiteral("Confirm")));
        EXPECT_EQ(button.font().pixelSize(), c.font);
    }
}

TEST(CadroTextButton, Click_RunsActionExceptForDisabledVariant)
{
    // Each variant is clicked twice, once with the mouse and once by click(), so an enabled
    // variant counts 2 and the disabled one must block both paths.
    for (auto variant : {CadroTextButtonVariant::primary, CadroTextButtonVariant::secondary,
                         CadroTextButtonVariant::disabled, CadroTextButtonVariant::danger,
                         CadroTextButtonVariant::ghost}) {
        int pressed = 0;
        CadroTextButton button(variant, Sizes::md, QStringLiteral("Go"));
        QObject::connect(&button, &CadroTextButton::clicked, &button, [&] { ++pressed; });
        // Gives the button its hinted geometry before the mouse click, which QTest aims at the
        // widget's centre.
        button.resize(button.sizeHint());
        QTest::mouseClick(&button, Qt::LeftButton);
        button.click();
        EXPECT_EQ(pressed, variant == CadroTextButtonVariant::disabled ? 0 : 2) << int(variant);
    }
}

TEST(CadroTextButton, Looks_MatchTheVariantTable)
{
    // The accent a little deeper, for the white label.
    EXPECT_EQ(lookOf(CadroTextButtonVariant::primary).fill, accentFill);
    EXPECT_EQ(lookOf(CadroTextButtonVariant::primary).label, QColor(Qt::white));
    EXPECT_EQ(lookOf(CadroTextButtonVariant::disabled).fill, QColor::fromRgba(0x755E5F5F));
    EXPECT_EQ(lookOf(CadroTextButtonVariant::ghost).fill, QColor::fromRgba(0xFF212429));
}

// A quiet button ("Save preset", "Cancel") stays readable wherever it stands: on the screens'
// background and on a dialog's panel, its label and its outline are no faint grey.
TEST(CadroTextButton, QuietLooks_ReadableOnScreensAndPanels)
{
    // Quiet variants on both backgrounds: the label needs 7:1 against the fill as shown, the
    // outline must be at least 1 px wide and stand out from the background by 1.5:1.
    for (const QColor &behind : {appColor, cadroStyle::dialogFill}) {
        for (auto variant : {CadroTextButtonVariant::secondary, CadroTextButtonVariant::ghost}) {
            const CadroTextButtonLook look = lookOf(variant);
            // The look's fill may be translucent, so it is first composed over the background; the
            // label is then composed over that result.
            const QColor fill = composedOver(look.fill, behind);
            EXPECT_GE(contrastRatio(composedOver(look.label, fill), fill), 7.0) << int(variant);
            EXPECT_GE(look.borderWidth, 1.0) << int(variant);
            EXPECT_GE(contrastRatio(composedOver(look.border, behind), behind), 1.5) << int(variant);
        }
    }
}

// Every button's label reads at 4.5:1 on its fill, also pressed, on the screens and on the panels:
// the text check cannot see a label painted on a fill the button draws itself.
TEST(CadroTextButton, EveryLook_LabelReadableOnItsFillAlsoPressed)
{
    // Three surfaces, four variants and two fills give 24 checks; the disabled variant is left out
    // of this loop.
    for (const QColor &behind : {appColor, cadroStyle::dialogFill, cadroStyle::popupFill}) {
        for (auto variant : {CadroTextButtonVariant::primary, CadroTextButtonVariant::secondary, CadroTextButtonVariant::danger,
                             CadroTextButtonVariant::ghost}) {
            const CadroTextButtonLook look = lookOf(variant);
            // Both the resting and the pressed fill are checked, since the pressed state shows a
            // different colour under the same label.
            for (const QColor &fill : {look.fill, look.pressedFill}) {
                const QColor shown = composedOver(fill, behind);
                EXPECT_GE(contrastRatio(composedOver(look.label, shown), shown), 4.5) << int(variant) << " on " << behind.name().toStdString();
            }
        }
    }
}

// One contrast requirement: a text colour, the colour it stands on, and the least ratio allowed;
// `what` names the pair in a failure message.
struct Reading
{
    const char *what;
    QColor text;
    QColor behind;
    double least;
};

// The app's colours where they meet: the fills that carry white words, the accent and the red and
// green as words and marks on the dark screens and on the walk's cards.
TEST(AppColors, WordsAndMarksReadableWhereTheyStand)
{
    // A card's colour as it appears: the colour at the given opacity, composed over the screens'
    // background.
    const auto tint = [](const QColor &colour, double opacity) {
        QColor tinted = colour;
        tinted.setAlphaF(float(opacity));
        return composedOver(tinted, appColor);
    };
    // Five card backgrounds, e.g. green at 20% and accent at 50% and 30% over appColor, plus a
    // faint black shade.
    const QColor tints[] = {tint(completedGreen, 0.2), tint(accentColor, 0.5), tint(accentColor, 0.3), tint(failedRed, 0.2),
                            composedOver(blackAt(0.1), appColor)};
    std::vector<Reading> readings;
    // White words need 4.5:1 on each of the six solid fills.
    for (const QColor &fill : {accentFill, accentFillPressed, accentGradientEnd, completedFill, failedFill, uploadingFill})
        readings.push_back({"white on a fill", Qt::white, fill, 4.5});
    // On each surface, words need 4.5:1 while a mark such as the done tick needs only 3:1.
    for (const QColor &surface : {appColor, cadroStyle::dialogFill, cadroStyle::popupFill}) {
        readings.push_back({"accent words", accentText, surface, 4.5});
        readings.push_back({"failure words", failureTextColor, surface, 4.5});
        readings.push_back({"a done mark", completedMark, surface, 3.0});
    }
    for (const QColor &card : tints) {
        // The second line's colour may be translucent, so it is composed over the card before its
        // contrast is measured against that card.
        readings.push_back({"a card's second line", composedOver(cardSecondaryText, card), card, 4.5});
        readings.push_back({"a done mark on a card", completedMark, card, 3.0});
        readings.push_back({"a waiting mark on a card", composedOver(whiteAt(0.6), card), card, 3.0});
    }
    // The failure words are checked once more on the red card where failures appear.
    readings.push_back({"a failure on its card", failureTextColor, tint(failedRed, 0.2), 4.5});
    for (const Reading &reading : readings)
        EXPECT_GE(contrastRatio(reading.text, reading.behind), reading.least)
            << reading.what << ": " << reading.text.name().toStdString() << " on " << reading.behind.name().toStdString();
    // Each keeps its meaning: the fills and words stay near the colours they stand for.
    EXPECT_LT(std::abs(accentFill.hslHue() - accentColor.hslHue()), 4);
    EXPECT_LT(std::abs(accentText.hslHue() - accentColor.hslHue()), 4);
}

// The box only requests a change: a click reports the opposite of what it shows, and value()
// follows only when the caller passes it back through setValue.
TEST(CadroCheckbox, Tick_ReportsNewValueAndShowsWhatTheCallerPasses)
{
    QList<bool> reported;
    CadroCheckbox box(false);
    QObject::connect(&box, &CadroCheckbox::changeRequested, &box, [&](bool value) { reported << value; });
    box.resize(30, 30);
    // Traced: the box shows false, the click reports true, the box still shows false; after
    // setValue(true) the next click reports false.
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
    EXPECT_EQ(reported, QList<bool>{true});
    EXPECT_FALSE(box.value()) << "the caller has not passed the new value yet";

    box.setValue(true);
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
    EXPECT_EQ(reported, (QList<bool>{true, false}));
    EXPECT_TRUE(box.value());
}

TEST(CadroCheckbox, CheckedTick_IconIsBuiltIn)
{
    // The icon sits in a static library's resources, which the linker drops unless registered.
    CadroCheckbox box(true);
    // The checked box is built first, then the icon resource must open, hold SVG markup and render
    // to a 16 by 16 pixmap.
    QFile icon(QStringLiteral(":/cadro/icons/check.svg"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_TRUE(icon.readAll().contains("<svg"));
    EXPECT_FALSE(QIcon(icon.fileName()).pixmap(16, 16).isNull());
}

TEST(CadroCheckbox, WithoutAction_IsDisabled)
{
    // No slot is connected to changeRequested, and the box is disabled; the gallery connects an
    // empty slot to get enabled boxes.
    CadroCheckbox box(true);
    EXPECT_FALSE(box.isEnabled());
}

TEST(ElegantToggle, Tap_SelectsAndReportsAlsoTheSelectedSegment)
{
    QList<int> reported;
    ElegantToggle toggle({QStringLiteral("Tracks"), QStringLiteral("All")}, 1);
    QObject::connect(&toggle, &ElegantToggle::activated, &toggle, [&](int i) { reported << i; });
    toggle.resize(200, 32);
    EXPECT_EQ(toggle.selected(), 1);

    // Clicking segment 1 while it is already selected still emits activated, so the reports are 1
    // then 0 and not just 0.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.segmentRect(1).center());
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.segmentRect(0).center());

    EXPECT_EQ(reported, (QList<int>{1, 0}));
    EXPECT_EQ(toggle.selected(), 0);
    // In a 32 px high toggle each segment is 26 px high, and the two segments share the width
    // equally.
    EXPECT_EQ(toggle.segmentRect(0).height(), 26);
    EXPECT_EQ(toggle.segmentRect(0).width(), toggle.segmentRect(1).width());
}

TEST(CustomCircularButton, RemoveBadge_OnlyWhileHoveringARemovableButton)
{
    // The counters are shared by both loop passes, so the totals below cover the removable and the
    // plain button together.
    int taps = 0;
    int removes = 0;
    for (bool removable : {true, false}) {
        CustomCircularButton button(3, true, removable);
        QObject::connect(&button, &CustomCircularButton::tapped, &button, [&] { ++taps; });
        QObject::connect(&button, &CustomCircularButton::removeRequested, &button, [&] { ++removes; });
        EXPECT_EQ(button.circleRect().size(), QSize(25, 25));
        EXPECT_FALSE(button.isBadgeShown());
        // Not hovered: the badge's place is no badge.
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.badgeRect().center());
        hover(button, true);
        EXPECT_TRUE(button.isHovered());
        EXPECT_EQ(button.isBadgeShown(), removable);
        // Only the removable, hovered pass counts a remove here, which gives exactly 1 over both
        // passes.
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.badgeRect().center());
        hover(button, false);
        EXPECT_FALSE(button.isBadgeShown());
    }
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(taps, 0) << "the badge sits outside the circle";

    // A click on the circle's centre is what taps; the badge clicks above never reached the
    // circle.
    CustomCircularButton button(1, false, true);
    QObject::connect(&button, &CustomCircularButton::tapped, &button, [&] { ++taps; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.circleRect().center());
    EXPECT_EQ(taps, 1);
}

// The close mark rides on the circle's corner without covering the circle or leaving the button.
TEST(CustomCircularButton, RemoveBadge_ClearOfTheCircleAndInsideTheButton)
{
    CustomCircularButton button(2, false, true);
    const QRectF circle = button.circleRect();
    const QRectF badge = button.badgeRect();
    const QPointF apart = badge.center() - circle.center();
    // The centres are at least the sum of the two radii apart, so circle and badge do not overlap.
    EXPECT_GE(std::hypot(apart.x(), apart.y()), circle.width() / 2 + badge.width() / 2);
    // Right of and above the circle's centre: the upper right corner.
    EXPECT_GT(badge.center().x(), circle.center().x());
    EXPECT_LT(badge.center().y(), circle.center().y());
    EXPECT_TRUE(button.rect().contains(button.badgeRect()));
}

TEST(CadroTile, Tap_RunsTheAction)
{
    int taps = 0;
    auto *made = new CadroTile(QStringLiteral("Open session"), QIcon());
    QObject::connect(made, &CadroTile::clicked, made, [&] { ++taps; });
    // cadroTile wraps the tile in an entry widget with an 8 px bottom margin; findChild proves the
    // tile became a descendant of that entry.
    QWidget *entry = cadroTile(made);
    auto *tile = entry->findChild<CadroTile *>();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(entry->layout()->contentsMargins().bottom(), 8);
    tile->click();
    EXPECT_EQ(taps, 1);
    // The entry has no parent, so it is deleted here, which also deletes the tile found among its
    // children.
    delete entry;
}

TEST(Spinner, Shown_TurnsAnArcInTheAccentColourNotASquare)
{
    QWidget background;
    background.setStyleSheet(QStringLiteral("background: #212429;"));
    // A 50 px spinner on a dark 50 by 50 background; only pixels exactly equal to the accent
    // colour are counted.
    auto *spinner = new Spinner(50, &background);
    background.resize(50, 50);
    background.show();
    const QImage first = background.grab().toImage();

    int accent = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x)
            accent += first.pixelColor(x, y) == accentColor ? 1 : 0;
    }
    EXPECT_GT(accent, 20);
    // A ring: neither its middle nor its corners are painted.
    for (const QPoint at : {QPoint(25, 25), QPoint(1, 1), QPoint(48, 1), QPoint(1, 48), QPoint(48, 48)})
        EXPECT_NE(first.pixelColor(at), accentColor) << at.x() << "," << at.y();

    const int before = spinner->angle();
    // The angle must change within a second, and the painted picture with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spinner->angle() != before; }, 1000));
    EXPECT_NE(background.grab().toImage(), first);
    // Hidden from here on: the angle read now must still hold after the timer below fires.
    background.hide();
    const int stopped = spinner->angle();
    // A running spinner ticks many times a second: a one-second timer started now fires after
    // its next tick would have.
    bool turned = false;
    QTimer::singleShot(1000, Qt::PreciseTimer, &background, [&] { turned = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 10000));
    EXPECT_EQ(spinner->angle(), stopped);
}

// The check that keeps the screens on the shared controls: it finds each kind of drift on a small
// widget, and nothing on the shared controls themselves.
TEST(ControlChecks, FindEachDriftAndPassTheSharedControls)
{
    // Five kinds of drift in one widget: a plain combo box, an unstyled tab row, a plain push
    // button, a text button outside a button row, and a row whose buttons differ in width.
    QWidget drifted;
    auto *column = new QVBoxLayout(&drifted);
    column->addWidget(new QComboBox);
    auto *tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("Import track"));
    column->addWidget(tabs);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    column->addWidget(cancel);
    column->addWidget(new CadroTextButton(CadroTextButtonVariant::primary, Sizes::md, QStringLiteral("Confirm")));
    auto *uneven = new DialogButtonRow;
    uneven->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary);
    uneven->addButton(QStringLiteral("Save"), CadroTextButtonVariant::primary);
    column->addWidget(uneven);
    drifted.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&drifted));
    // The Save button is looked up by its object name, and is narrowed only after the window is
    // exposed; processEvents lets the layout settle before the check runs.
    uneven->findChild<CadroTextButton *>(QStringLiteral("Save"))->setFixedWidth(60);
    QCoreApplication::processEvents();
    const QStringList found = test::mismatchedControls(drifted);
    EXPECT_EQ(found.size(), 5) << found.join(" | ").toStdString();
    // Each expected drift is matched as a substring of the joined findings, so their order does
    // not matter.
    for (const char *part : {"drop-down", "tab row", "\"Cancel\": not the app's button", "\"Confirm\": outside", "\"Save\""})
        EXPECT_TRUE(found.join(QLatin1Char('|')).contains(QLatin1String(part))) << part << " in " << found.join(" | ").toStdString();

    // The same kinds of widget built from the shared controls, with the tab row passed through
    // styleTabs, must give no finding at all.
    QWidget shared;
    auto *rows = new QVBoxLayout(&shared);
    rows->addWidget(new CadroComboBox);
    auto *styled = new QTabWidget;
    styled->addTab(new QWidget, QStringLiteral("Import track"));
    styleTabs(styled);
    rows->addWidget(styled);
    auto *actions = new DialogButtonRow;
    actions->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary);
    actions->addButton(QStringLiteral("Add to queue"), CadroTextButtonVariant::ghost);
    actions->addButton(QStringLiteral("Print"), CadroTextButtonVariant::primary);
    rows->addWidget(actions);
    shared.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shared));
    EXPECT_EQ(test::mismatchedControls(shared), QStringList{});
}

// A title on a category's colour reads whatever the colour: of the palettes' colours none gives
// its title less than the contrast large, bold text needs.
TEST(AppColors, TitleOnAnyClassColour_Readable)
{
    // 21:1 is the highest contrast ratio there is, so any colour of either palette lowers it.
    double least = 21;
    for (const auto &row : proToolsPalette.colors)
        for (const Argb colour : row)
            least = std::min(least, contrastRatio(readableTextOn(QColor::fromRgba(colour)), QColor::fromRgba(colour)));
    for (const auto &row : logicPalette.colors)
        for (const Argb colour : row)
            least = std::min(least, contrastRatio(readableTextOn(QColor::fromRgba(colour)), QColor::fromRgba(colour)));
    EXPECT_GE(least, 3.0);
    // The grey titles the cards used to have fail on the olive of a kick.
    const QColor olive = QColor::fromRgba(0xFF74BC2F).darker(160);
    EXPECT_LT(contrastRatio(composedOver(whiteAt(0.7), olive), olive), contrastRatio(readableTextOn(olive), olive));
}

// Every control readable side by side; the picture stays in the build folder (controls_gallery.png).
TEST(ControlsGallery, RendersEveryControl)
{
    // The gallery's dark background is set by a style sheet, and the controls are laid out in rows
    // by kind.
    QWidget gallery;
    gallery.setStyleSheet(QStringLiteral("background: #212429;"));
    auto *column = new QVBoxLayout(&gallery);
    auto *buttons = new QHBoxLayout;
    for (auto variant : {CadroTextButtonVariant::primary, CadroTextButtonVariant::secondary,
                         CadroTextButtonVariant::disabled, CadroTextButtonVariant::danger,
                         CadroTextButtonVariant::ghost})
        buttons->addWidget(new CadroTextButton(variant, Sizes::md, QStringLiteral("Confirm")));
    column->addLayout(buttons);
    auto *sizes = new QHBoxLayout;
    for (auto size : {Sizes::sm, Sizes::md, Sizes::wide, Sizes::lg, Sizes::lgFit})
        sizes->addWidget(new CadroTextButton(CadroTextButtonVariant::primary, size, QStringLiteral("Import")));
    column->addLayout(sizes);
    auto *small = new QHBoxLayout;
    for (bool value : {true, false}) {
        // Each box gets an empty slot so it is enabled, as a box without one is disabled.
        auto *box = new CadroCheckbox(value);
        QObject::connect(box, &CadroCheckbox::changeRequested, box, [] {});
        small->addWidget(box);
    }
    small->addWidget(new ElegantToggle({QStringLiteral("Tracks"), QStringLiteral("All")}, 0));
    small->addWidget(new CustomCircularButton(1, true, true));
    small->addWidget(new CustomCircularButton(2, false, true));
    small->addWidget(new Spinner(25));
    column->addLayout(small);
    column->addWidget(cadroTile(new CadroTile(QStringLiteral("Open session"), appIcon(AppIcon::folder))));
    auto *fields = new QHBoxLayout;
    auto *combo = new CadroComboBox;
    combo->addItems({QStringLiteral("Color palette"), QStringLiteral("Default")});
    fields->addWidget(combo);
    auto *chooser = new CadroFieldButton;
    chooser->setText(QStringLiteral("Out 1-2"));
    chooser->setFixedWidth(170);
    fields->addWidget(chooser);
    auto *buttonRow = new DialogButtonRow;
    buttonRow->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary);
    buttonRow->addButton(QStringLiteral("Confirm"), CadroTextButtonVariant::primary);
    fields->addWidget(buttonRow);
    column->addLayout(fields);
    gallery.resize(720, 320);
    gallery.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery));
    // No clipped text, missing glyph or overlap anywhere in the gallery.
    EXPECT_EQ(test::unreadableParts(gallery), QStringList{});
    const QStringList texts = test::shownTexts(gallery);
    // The toggle and the tile paint their own texts; the buttons are widgets with text.
    for (const char *text : {"Confirm", "Import"})
        EXPECT_TRUE(texts.contains(QLatin1String(text))) << text << " in " << texts.join(", ").toStdString();
    const QImage image = gallery.grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The picture is written to the build folder, whether or not the checks above passed.
    image.save(QStringLiteral(CADRO_BUILD_DIR "/controls_gallery.png"));
}

} // namespace

namespace {

// The check the render tests lean on: it must see each fault a user would.
TEST(RenderChecks, FindsClippedTextMissingGlyphsAndOverlaps)
{
    // One built widget tree and the fault text expected among its findings; an empty fault asks
    // for no finding at all.
    struct Case
    {
        const char *what;
        std::function<void(QWidget &)> build;
        const char *fault; // empty: nothing to find
    };
    const std::vector<Case> cases = {
        {"a label with room", [](QWidget &w) { (new QLabel(QStringLiteral("Fits"), &w))->resize(200, 30); }, ""},
        {"a label too narrow", [](QWidget &w) { (new QLabel(QStringLiteral("Min strip duration"), &w))->resize(30, 30); },
         "px of text in"},
        {"a wrapped label too low",
         [](QWidget &w) {
             auto *label = new QLabel(QStringLiteral("A sentence long enough to need several lines here"), &w);
             label->setWordWrap(true);
             label->resize(60, 10);
         },
         "px of height"},
        {"a character the font lacks",
         [](QWidget &w) { (new QLabel(QString::fromUcs4(U"\U0010FFFD"), &w))->resize(200, 30); }, "no glyph for U+10fffd"},
        {"a button too narrow",
         [](QWidget &w) {
             auto *button = new CadroTextButton(CadroTextButtonVariant::primary, Sizes::md, QStringLiteral("Restore to default"));
             button->setParent(&w);
             // A fixed width of 20 px leaves a long label no room, whatever the button's own size
             // hint.
             button->setFixedWidth(20);
         },
         "px of text in"},
        {"two widgets of one layout on top of each other",
         [](QWidget &w) {
             auto *row = new QHBoxLayout(&w);
             auto *a = new QLabel(QStringLiteral("A"));
             auto *b = new QLabel(QStringLiteral("B"));
             row->addWidget(a);
             row->addWidget(b);
             // Shown first so the layout places the labels side by side, then B is moved onto A's
             // geometry.
             w.show();
             b->setGeometry(a->geometry());
         },
         "overlaps"},
    };
    for (const Case &c : cases) {
        // A fresh 300 by 200 root per case, so no case's widgets reach another's findings.
        QWidget root;
        root.resize(300, 200);
        c.build(root);
        const QString faults = test::unreadableParts(root).join(QStringLiteral(" | "));
        // The first character of fault tells the two kinds of case apart: an empty string asks for
        // an empty result.
        if (*c.fault)
            EXPECT_TRUE(faults.contains(QLatin1String(c.fault))) << c.what << ": " << faults.toStdString();
        else
            EXPECT_TRUE(faults.isEmpty()) << c.what << ": " << faults.toStdString();
    }
}

} // namespace
