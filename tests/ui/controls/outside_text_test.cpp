// Names and messages from outside, fed through the screens that show them: whatever they hold,
// the user reads them as they stand, never as markup.
#include "ui/controls/text_label.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/cadro_session.h"
#include "core/route_output.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "flows/import/home_state.h"
#include "platform/samply_token.h"
#include "state/overlay_panels.h"
#include "state/providers.h"
#include "state/web_settings.h"
#include "support/screen_fixture.h"
#include "support/standin_process.h"
#include "support/test_support.h"
#include "ui/export/batch_sessions.h"
#include "ui/export/prints_table.h"
#include "ui/export/samply_filesystem.h"
#include "ui/import/batch_sessions_import.h"
#include "ui/settings/output_choosers.h"
#include "ui/shell/cadro_app_bar.h"
#include "ui/shell/navigator.h"
#include "ui/shell/panel_overlay.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

/** A text as Qt draws it: markup when it takes it for rich text, else character for character. */
QString drawn(const QString &text, bool rich)
{
    // Plain text passes through unchanged. Rich text is parsed as HTML and flattened, so tags
    // vanish and entities decode: "<b>Kick</b> Mix" becomes "Kick Mix", and "Kick &amp; Snare"
    // becomes "Kick & Snare".
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// One piece of visible text. raw is the text as set on the widget, drawn is the same text passed
// through drawn(), and kind is one of "label", "tool tip", "field" or "list row"; the test uses
// kind to pick which rule applies.
struct Shown
{
    QString raw;
    QString drawn;
    const char *kind;
};

/** What the user reads under `root`: labels, tool tips and list rows. */
QList<Shown> shownUnder(QWidget *root)
{
    QList<Shown> shown;
    // findChildren searches recursively. root is put at the front so that the returned widget's
    // own label text, tool tip or rows are read as well.
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            // A label takes markup when it is set to RichText, or when it is left on AutoText and
            // Qt guesses that its text is rich. Any other format is counted as drawn character for
            // character.
            const bool rich = label->textFormat() == Qt::RichText
                              || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            shown.append({label->text(), drawn(label->text(), rich), "label"});
        }
        // Qt uses the same mightBeRichText guess to decide whether a tool tip is rich, so that
        // guess also decides how the tool tip is drawn here.
        if (!widget->toolTip().isEmpty())
            shown.append({widget->toolTip(), drawn(widget->toolTip(), Qt::mightBeRichText(widget->toolTip())), "tool tip"});
        // Line edits and list rows never interpret markup, so their drawn text is their raw text.
        if (auto *field = qobject_cast<QLineEdit *>(widget))
            shown.append({field->text(), field->text(), "field"});
        if (auto *list = qobject_cast<QListWidget *>(widget)) {
            for (int row = 0; row < list->count(); ++row)
                shown.append({list->item(row)->text(), list->item(row)->text(), "list row"});
        }
    }
    return shown;
}

class OutsideTextTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        givenNoCompanionPrograms();
        screen = showScreensIn(stack);
        // The stack is sized and shown so that widgets placed under screen get a real layout
        // before they are read.
        stack.resize(1000, 700);
        stack.show();
    }

    void TearDown() override
    {
        // The base teardown runs first. Panels and container are dropped afterwards, and posted
        // deferred deletes are delivered at once, so no widget queued with deleteLater outlives
        // the test.
        ScreenFixture::TearDown();
        panels.reset();
        container.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

public:
    ScopedPreferences preferences;
    // container and panels are replaced for each case in the test loop and reset after it. samply
    // is set only by the picker case.
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<OverlayPanels> panels;
    QStackedWidget stack;
    QWidget *screen = nullptr;
    std::unique_ptr<StandinProcess> samply;
};

} // namespace

// Every screen in the table is shown once for each name: eight screens by four names gives 32
// cases, each with a fresh container and a fresh panel set.
TEST_F(OutsideTextTest, EveryScreen_ShowsOutsideNamesAsTheyStand)
{
    // Each screen gets the name through its state and gives back the widget to read.
    struct Screen
    {
        const char *what;
        // Receives the fixture and the name, puts the name into the screen's state, and returns
        // the widget whose texts are read. A nullptr return marks a screen that could not be
        // shown.
        std::function<QWidget *(OutsideTextTest &, const QString &)> show;
    };
    const QList<Screen> screens = {
        {"Samply picker: project name",
         [](OutsideTextTest &t, const QString &name) -> QWidget * {
             const QJsonArray projects{QJsonObject{{"id", "p1"}, {"name", name}, {"creator", QJsonObject{{"displayName", "Ann"}}}}};
             t.samply = std::make_unique<StandinProcess>(
                 QStringLiteral("samply_sim"), QStringList{QStringLiteral("--projects"), QString::fromUtf8(QJsonDocument(projects).toJson())});
             const QString login = t.samply->address() + QStringLiteral("/auth/partner/samply");
             t.container->read(webSettingsProvider).setSamply(true, login, t.samply->address());
             run(writeSamplyToken(QStringLiteral("sim-samply-token")));
             // The call is not awaited, so the picker stays open while the test reads it.
             detach(showSamplyFilesystem(*t.container));
             QDialog *picker = nullptr;
             // Polls for up to 10 s until a dialog named samplyFilesystem is open and holds a
             // samplyProjectRow child, which means the project list has arrived.
             const bool listed = QTest::qWaitFor(
                 [&] {
                     for (QDialog *dialog : navigatorKey().openDialogs()) {
                         if (dialog->objectName() == QLatin1String("samplyFilesystem"))
                             picker = dialog;
                     }
                     return picker && picker->findChild<QWidget *>(QStringLiteral("samplyProjectRow"));
                 },
                 10000);
             // On a timeout this records a failure that says what was open, then returns nullptr;
             // the ASSERT_NE in the loop turns that into a stop.
             if (!listed) {
                 ADD_FAILURE() << "no project listed; dialogs open: " << navigatorKey().openDialogs().size()
                               << (picker ? " picker shown" : " no picker");
                 return nullptr;
             }
             return picker;
         }},
        {"top bar: session line",
         [](OutsideTextTest &t, const QString &name) -> QWidget * {
             t.container->read(sessionInfoProvider).setSessionName(name);
             return new CadroAppBar(true, false, false, *t.container, t.screen);
         }},
        {"prints table: print name",
         [](OutsideTextTest &t, const QString &name) -> QWidget * {
             t.container->read(exportProvider)
                 .addPrint(std::make_shared<PrintModel>(0, name, std::make_shared<FormatModel>(Channel::stereo, false), TrackList{},
                                                        false, PrintOptions{}));
             auto *table = new PrintsTable(*t.container);
             table->setParent(t.screen);
             return table;
         }},
        {"export queue: session name",
         [](OutsideTextTest &t, const QString &name) -> QWidget * {
             // The panel is built before the session is added, so this case reads what the panel
             // shows after a change to its state.
             auto *panel = new BatchSessions(*t.container, t.screen);
             t.container->read(exportSessionStateProvider)
                 .addSession(std::make_shared<CadroSession>(name, QStringLiteral("/a.ptx"), Daw::ProTools,
                                                                  std::make_shared<ExportDataModel>()));
             // Clicks the arrow named queueArrow so the queued rows are open to read.
             panel->findChild<QToolButton *>(QStringLiteral("queueArrow"))->click();
             return panel;
         }},
        {"import queue: session name",
         [](OutsideTextTest &t, const QString &name) -> QWidget * {
             MultiTrackImportData data;
             // Name and file name both carry the name under test, so either one shown in full
             // satisfies the check.
             data.name = data.fileName = name;
             data.path = QStringLiteral("/S/a.ptx");
             t.container->read(importSessionStateProvider)
                 .addSession(std::make_shared<CadroSession>(name, data.path, Daw::ProTools, std::move(data)));
             auto *banner = new BatchSessionsImport(*t.container, t.screen);
             banner->state().expand();
             return banner;
         }},
        {"overlay: a peer's error",
         [](OutsideTextTest &t, const QString &message) -> QWidget * {
             // The overlay is parented to screen and not kept. It is reached through screen, which
             // is returned as root and later emptied of its children.
             new PanelOverlay(*t.panels, t.screen);
             OverlayPanel panel;
             panel.kind = OverlayPanel::Kind::error;
             panel.text = message;
             // Text and hint both carry the message, so every place where the overlay shows either
             // one is checked.
             panel.hint = message;
             t.panels->insert(std::move(panel));
             return t.screen;
         }},
        {"snack bar: a peer's message",
         [](OutsideTextTest &, const QString &message) -> QWidget * {
             // Shown for 60 s so the bar is still up when its text is read.
             navigatorKey().showSnackBar(message, QColor(Qt::red), std::chrono::milliseconds(60000));
             return navigatorKey().snackBar();
         }},
        {"output list: DAW output names",
         [](OutsideTextTest &t, const QString &name) -> QWidget * {
             t.container->read(routeOutputProvider).routeOutputs->push_back(std::make_shared<RouteOutput>(name, QStringLiteral("bus")));
             return new RouteSearchList(*t.container, RouteChoice::every, QStringLiteral("Search"), t.screen);
         }},
    };
    // Each name holds a different kind of markup: tags, an image tag, an entity, and unclosed
    // headings. A widget that interpreted any of them would draw something other than the name.
    const QStringList names = {QStringLiteral("<b>Kick</b> Mix"), QStringLiteral("<img src=x>Kick"),
                               QStringLiteral("Kick &amp; Snare"), QStringLiteral("<h1><u>Kick</u>")};

    for (const Screen &s : screens) {
        for (const QString &name : names) {
            SCOPED_TRACE(std::string(s.what) + ": " + name.toStdString());
            container = std::make_unique<AppContainer>();
            // The top bar's rail may open a home; nothing of it runs here.
            container->read(homeServicesProvider) = quietHome();
            panels = std::make_unique<OverlayPanels>();
            QWidget *root = s.show(*this, name);
            ASSERT_NE(root, nullptr);
            QCoreApplication::processEvents();

            const QList<Shown> shown = shownUnder(root);
            bool whole = false;
            for (const Shown &text : shown) {
                whole = whole || text.drawn.contains(name);
                // Only texts that mention Kick are checked. A label must draw exactly its raw
                // text, so a shortened label passes but one that drops tags fails. Any other kind
                // must draw the full name: a tool tip of "<b>Kick</b> Mix" is taken as rich and
                // drawn as "Kick Mix", which fails.
                if (!text.drawn.contains(QLatin1String("Kick")) && !text.raw.contains(QLatin1String("Kick")))
                    continue;
                // A label may shorten the name to fit; what it draws is still its own text.
                if (QLatin1String(text.kind) == QLatin1String("label"))
                    EXPECT_EQ(text.drawn, text.raw) << "a label drew markup";
                else
                    EXPECT_TRUE(text.drawn.contains(name)) << "a " << text.kind << " drew " << text.drawn.toStdString();
            }
            // Everything read goes into the failure message, to show where the name ended up.
            QStringList seen;
            for (const Shown &text : shown)
                seen << QStringLiteral("%1: %2").arg(QLatin1String(text.kind), text.drawn);
            EXPECT_TRUE(whole) << "the name is shown nowhere in full; shown:\n" << seen.join('\n').toStdString();

            // A root that is screen itself is kept. Its children are deleted next, which also
            // removes the widgets that screens parented to screen. A child deleted here leaves its
            // parent's child list, so nothing is deleted twice.
            if (root != screen)
                delete root;
            qDeleteAll(screen->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            panels.reset();
            container.reset();
            samply.reset();
        }
    }
}
