// The picture checks the screen tests and the tour lean on: each must see the fault it names on
// a small widget, and nothing on the same widget set right.

#include "support/render_checks.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_combo_box.h"
#include "ui/controls/cadro_field_button.h"
#include "ui/controls/cadro_text_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace cadro;

namespace {

// Labels are plain text, so markup never changes what the checks measure. The given style is
// extended with a 13 px font, and the default colour is white.
QLabel *labelIn(QWidget &parent, const QString &text, const QRect &place, const QString &style = QStringLiteral("color: white;"))
{
    auto *label = new QLabel(text, &parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style + QStringLiteral(" font-size: 13px;"));
    label->setGeometry(place);
    return label;
}

// Repeats the 23-character phrase enough times, then cuts it to exactly the requested length. For
// wide(40), 40 / 23 + 1 = 2 copies give 46 characters, and the first 40 are kept.
QString wide(int characters)
{
    return QStringLiteral("Lead Vocal Double Take ").repeated(characters / 23 + 1).left(characters);
}

QScrollArea *scrollOver(QWidget &parent, QSize content, const QString &style)
{
    auto *area = new QScrollArea(&parent);
    area->setGeometry(10, 10, 200, 100);
    area->setStyleSheet(style);
    auto *inside = new QWidget;
    if (content.isValid())
        inside->setMinimumSize(content);
    area->setWidget(inside);
    return area;
}

QPushButton *button(QWidget &parent, const QString &text, const QRect &place)
{
    auto *button = new QPushButton(text, &parent);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #3a3d42; border: none; }"));
    button->setGeometry(place);
    return button;
}

void accountButton(QWidget &root)
{
    // The menu is parented to the button and named, so a fault about it reads "account menu in
    // root".
    auto *menu = new QMenu(button(root, QStringLiteral("Account"), QRect(10, 160, 90, 30)));
    menu->setObjectName(QStringLiteral("account menu"));
    for (const char *entry : {"Settings", "Help", "Sign out"})
        menu->addAction(QLatin1String(entry));
}

void openAccountMenu(QWidget &root, QPoint at)
{
    // Takes the first menu found under root, pops it up at a point given in root's coordinates,
    // and waits until it is exposed so the check sees it on screen.
    auto *menu = root.findChild<QMenu *>();
    menu->popup(root.mapToGlobal(at));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
}

void pillIn(QWidget &parent, CadroTextButtonVariant variant)
{
    auto *pill = new CadroTextButton(variant, Sizes::md, QStringLiteral("Confirm"), &parent);
    pill->setGeometry(10, 10, 110, 35);
}

void gradientButton(QWidget &parent, const QString &from, const QString &to)
{
    QPushButton *login = button(parent, QStringLiteral("Login"), QRect(10, 10, 200, 42));
    // Replaces the plain button style with a left-to-right gradient between the two given colours,
    // so the text sits on both a light end and a dark end.
    login->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 15px; font-weight: 600; border: none;"
                                        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
                             .arg(from, to));
}

// A thin, transparent vertical bar with a faint handle: the styled look that the scroll bar cases
// accept.
const QString styledBars = QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; }"
                                          "QScrollBar::handle:vertical { background: rgba(255,255,255,60); }");

// build fills the root before it is shown. shown runs after the root is exposed, for things that
// need a window, such as a popup. fault is a substring expected among the faults found, or empty
// when no fault may be found.
struct Case
{
    const char *what;
    std::function<void(QWidget &)> build;
    const char *fault; // empty: nothing to find
    std::function<void(QWidget &)> shown = {}; // once the root is on the screen
};

void runCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        // Each case gets a fresh 300 by 200 root in the app colour. The style targets the object
        // name root so children keep their own backgrounds, and WA_StyledBackground lets a plain
        // QWidget paint that style.
        QWidget root;
        root.setStyleSheet(QStringLiteral("QWidget#root { background: %1; }").arg(appColor.name()));
        root.setObjectName(QStringLiteral("root"));
        root.setAttribute(Qt::WA_StyledBackground);
        root.setGeometry(0, 0, 300, 200);
        c.build(root);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root)) << c.what;
        if (c.shown)
            c.shown(root);
        // All faults found are joined with " | ", so one substring test covers them all and the
        // failure message shows every one.
        const QString faults = test::unreadableParts(root).join(QStringLiteral(" | "));
        // Tests the first character. A non-empty fault must appear in the list; an empty one means
        // the list must be empty.
        if (*c.fault)
            EXPECT_TRUE(faults.contains(QLatin1String(c.fault))) << c.what << ": " << faults.toStdString();
        else
            EXPECT_TRUE(faults.isEmpty()) << c.what << ": " << faults.toStdString();
    }
}

TEST(RenderChecks, ShortenedText)
{
    runCases({
        {"a name shortened to its room, the whole in its tool tip",
         [](QWidget &w) {
             QLabel *label = labelIn(w, {}, QRect(10, 10, 90, 20));
             // Elided in the middle to the label's 90 px, with the full 40 characters in the tool
             // tip. This is the accepted way to shorten a name.
             label->setText(label->fontMetrics().elidedText(wide(40), Qt::ElideMiddle, 90));
             label->setToolTip(wide(40));
         },
         ""},
        {"a name shortened although its widget could show it whole",
         [](QWidget &w) { labelIn(w, QStringLiteral("Keyboar\u2026"), QRect(10, 10, 200, 20))->setToolTip(QStringLiteral("Keyboards")); },
         "shortened although the whole"},
        {"a name shortened with nothing that shows it whole",
         [](QWidget &w) { labelIn(w, QStringLiteral("Lead Vocal Dou\u2026"), QRect(10, 10, 120, 20)); }, "no tool tip shows it whole"},
        {"a field showing the start of a long name",
         [](QWidget &w) {
             // The cursor is put at 0 so the field shows the start of its text. The next case
             // leaves the cursor where the constructor puts it, at the end, and is flagged.
             auto *field = new QLineEdit(wide(60), &w);
             field->setGeometry(10, 10, 120, 24);
             field->setCursorPosition(0);
         },
         ""},
        {"a field opened scrolled to the end of a long name",
         [](QWidget &w) { (new QLineEdit(wide(60), &w))->setGeometry(10, 10, 120, 24); }, "shows the end of its text"},
    });
}

// A drop-down cuts its chosen entry at its arrow, without an ellipsis.
TEST(RenderChecks, DropDownCutsItsEntry)
{
    // Both entries are added, and at 90 px the box is too narrow for "Copy & Convert". The fault
    // quotes the entry.
    const auto comboIn = [](QWidget &w, int width) {
        auto *combo = new CadroComboBox(&w);
        combo->addItems({QStringLiteral("Copy & Convert"), QStringLiteral("Add")});
        combo->setFixedWidth(width);
        combo->move(10, 10);
    };
    runCases({
        {"an entry in a drop-down wide enough", [&](QWidget &w) { comboIn(w, 200); }, ""},
        {"an entry cut by a narrow drop-down", [&](QWidget &w) { comboIn(w, 90); }, "\"Copy & Convert\": "},
    });
}

TEST(RenderChecks, TextCutOrCovered)
{
    runCases({
        {"a label inside its parent",
         [](QWidget &w) {
             auto *box = new QWidget(&w);
             box->setGeometry(10, 10, 200, 30);
             labelIn(*box, QStringLiteral("Keyboards"), QRect(0, 0, 150, 30));
         },
         ""},
        {"a label running past its parent's right edge",
         [](QWidget &w) {
             // The 100 px box holds a label that starts at x 40 and is 200 px wide, so it runs 140
             // px past the box. The box is an unnamed QWidget, which is how the fault names it.
             auto *box = new QWidget(&w);
             box->setGeometry(10, 10, 100, 30);
             labelIn(*box, QStringLiteral("Keyboards and synths"), QRect(40, 0, 200, 30));
         },
         "px past the right edge of QWidget"},
        {"a row wider than the list it scrolls in",
         [](QWidget &w) {
             // Zero-height bars leave no horizontal scroll bar, so the 500 px row is cut off by
             // the 200 px area's viewport instead of being scrolled.
             QScrollArea *area = scrollOver(w, QSize(), QStringLiteral("QScrollBar { height: 0; }"));
             area->setWidgetResizable(true);
             auto *rows = new QVBoxLayout(area->widget());
             QLabel *row = labelIn(*area->widget(), wide(60), {});
             row->setMinimumWidth(500);
             rows->addWidget(row);
         },
         "past the right edge of qt_scrollarea_viewport"},
        {"an icon beside the text",
         [](QWidget &w) {
             labelIn(w, QStringLiteral("Create export categories"), QRect(10, 10, 200, 20));
             // The label ends at x 210, so an icon at 214 sits beside it. In the next case the
             // icon at 120 lies over the text.
             labelIn(w, QStringLiteral("i"), QRect(214, 12, 16, 16));
         },
         ""},
        {"an icon drawn over the end of the text",
         [](QWidget &w) {
             labelIn(w, QStringLiteral("Create export categories"), QRect(10, 10, 200, 20));
             labelIn(w, QStringLiteral("i"), QRect(120, 12, 16, 16));
         },
         "text lies under QLabel \"i\""},
        {"text wholly under a dialog's barrier is not read",
         [](QWidget &w) {
             labelIn(w, QStringLiteral("Import settings"), QRect(10, 10, 120, 20));
             // A barrier covering the whole root hides the text entirely, and the checks skip such
             // text. In the next case the panel starts at y 20, cuts across the label's rows 10 to
             // 30, and is flagged.
             auto *barrier = new QWidget(&w);
             barrier->setAttribute(Qt::WA_StyledBackground);
             barrier->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 150);"));
             barrier->setGeometry(w.rect());
         },
         ""},
        {"a dialog's edge across a line of text",
         [](QWidget &w) {
             labelIn(w, QStringLiteral("Import settings"), QRect(10, 10, 120, 20));
             auto *panel = new QWidget(&w);
             panel->setObjectName(QStringLiteral("panel"));
             panel->setAttribute(Qt::WA_StyledBackground);
             panel->setStyleSheet(QStringLiteral("background: #2c3036;"));
             panel->setGeometry(0, 20, 300, 180);
         },
         "text lies under panel"},
    });
}

TEST(RenderChecks, WidgetsOutsideTheWindow)
{
    // The root is 200 high. A 30 px button at y 160 ends at 190, while one at y 180 ends at 210,
    // 10 px outside. A menu popped up at y 190 runs below the bottom edge.
    runCases({
        {"a button inside the window", [](QWidget &w) { button(w, QStringLiteral("Save"), QRect(200, 160, 90, 30)); }, ""},
        {"a button hanging past the window's bottom edge", [](QWidget &w) { button(w, QStringLiteral("Save"), QRect(200, 180, 90, 30)); },
         "reaches 10 px outside the window"},
        {"a menu opened inside the window", accountButton, "", [](QWidget &w) { openAccountMenu(w, QPoint(10, 40)); }},
        {"a menu hanging below the window", accountButton, "account menu in root: opens",
         [](QWidget &w) { openAccountMenu(w, QPoint(10, 190)); }},
    });
}

TEST(RenderChecks, Contrast)
{
    // Text opacity against the app colour: 0.7 white passes and 0.35 white does not. The fault
    // names the measured ratio.
    runCases({
        {"text of the usual white on the app colour",
         [](QWidget &w) { labelIn(w, QStringLiteral("Processed"), QRect(10, 10, 150, 20), QStringLiteral("color: rgba(255,255,255,0.7);")); },
         ""},
        {"grey text on the app colour",
         [](QWidget &w) { labelIn(w, QStringLiteral("Processed"), QRect(10, 10, 150, 20), QStringLiteral("color: rgba(255,255,255,0.35);")); },
         "contrast"},
        {"grey text on a coloured card",
         [](QWidget &w) {
             labelIn(w, QStringLiteral("Kick"), QRect(10, 10, 150, 30),
                     QStringLiteral("color: rgba(255,255,255,0.7); background: #5b7a1f;"));
         },
         "contrast"},
        {"white on a chip coloured by the palette",
         [](QWidget &w) {
             // The chip drops the label style and paints from its palette, so the check has to
             // read palette colours as well as style sheets.
             QLabel *chip = labelIn(w, QStringLiteral("Completed"), QRect(10, 10, 100, 24));
             chip->setStyleSheet({});
             chip->setAutoFillBackground(true);
             QPalette colours = chip->palette();
             colours.setColor(QPalette::Window, QColor(0x4C, 0xAF, 0x50));
             colours.setColor(QPalette::WindowText, Qt::white);
             chip->setPalette(colours);
         },
         "contrast 2.7:1"},
        {"large text needs 3:1 only",
         [](QWidget &w) {
             // Large bold text is held to the WCAG 3:1 limit and normal text to 4.5:1. The same
             // colour therefore passes at 26 px bold and fails at 13 px.
             labelIn(w, QStringLiteral("Cadro"), QRect(10, 10, 200, 40))
                 ->setStyleSheet(QStringLiteral("color: #c0601c; font-size: 26px; font-weight: 700;"));
         },
         ""},
        {"small text of the same colour needs 4.5:1",
         [](QWidget &w) {
             labelIn(w, QStringLiteral("Cadro"), QRect(10, 10, 200, 40), QStringLiteral("color: #c0601c;"));
         },
         "contrast 3.6:1"},
        {"a field button's white words on a light panel",
         [](QWidget &w) {
             auto *panel = new QWidget(&w);
             panel->setGeometry(0, 0, 300, 200);
             panel->setStyleSheet(QStringLiteral("background: #e8e8e8;"));
             auto *field = new CadroFieldButton(AppIcon::chevronDown, panel);
             field->setText(QStringLiteral("Out 1-2"));
             field->setGeometry(10, 10, 150, 28);
         },
         "contrast"},
        {"white on the app's primary button", [](QWidget &w) { pillIn(w, CadroTextButtonVariant::primary); }, ""},
        {"white on a gradient whose light end it does not read on",
         [](QWidget &w) { gradientButton(w, QStringLiteral("#FF4402"), QStringLiteral("#FF8A3D")); }, "contrast 2."},
        {"white on a gradient deep enough at both ends",
         [](QWidget &w) { gradientButton(w, accentFill.name(), accentGradientEnd.name()); }, ""},
        {"a disabled button is not held to it",
         [](QWidget &w) {
             // Disabled controls are exempt from the contrast limit, so a button in 0.3 white
             // raises nothing.
             QPushButton *faint = button(w, QStringLiteral("Import"), QRect(10, 10, 100, 30));
             faint->setStyleSheet(QStringLiteral("QPushButton { color: rgba(255,255,255,0.3); background: transparent; border: none; }"));
             faint->setEnabled(false);
         },
         ""},
    });
}

TEST(RenderChecks, ScrollBars)
{
    // Content of 150 by 400 needs only a vertical bar. Content of 500 by 50 brings a horizontal
    // bar, which is flagged. An empty style leaves the platform's own bar, which is also flagged.
    runCases({
        {"a styled vertical bar over a long list", [](QWidget &w) { scrollOver(w, QSize(150, 400), styledBars); }, ""},
        {"a horizontal bar under a list one row made too wide",
         [](QWidget &w) { scrollOver(w, QSize(500, 50), styledBars + QStringLiteral("QScrollBar:horizontal { height: 8px; }")); },
         "a horizontal scroll bar"},
        {"a bar in the platform's look", [](QWidget &w) { scrollOver(w, QSize(150, 400), QString()); },
         "a scroll bar in the platform's look"},
    });
}

TEST(RenderChecks, ContrastRatio_TheWcagFigures)
{
    // The WCAG ratio: black on white gives the maximum of 21, equal colours give the minimum of 1,
    // and #767676 on white gives about 4.54, just above the 4.5 limit.
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::white), 1.0);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

} // namespace
