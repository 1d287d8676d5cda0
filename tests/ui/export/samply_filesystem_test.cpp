#include "flows/export/samply_projects.h"
#include "ui/export/samply_filesystem.h"

#include "core/async.h"
#include "flows/export/samply_picker_state.h"
#include "flows/shell/deep_link_flow.h"
#include "platform/platform.h"
#include "platform/samply_token.h"
#include "state/providers.h"
#include "support/control_checks.h"
#include "support/fake_platform.h"
#include "support/input.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/standin_process.h"
#include "support/standins.h"
#include "support/test_support.h"
#include "ui/shell/navigator.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace cadro;
using namespace cadro::test;

namespace {

// given writes this token for signed-in cases. The Login test watches the project list under the
// same token, and the deep link test sends it back as the link's token.
const QString pickerToken = QStringLiteral("sim-samply-token");

// Gives the first open dialog whose object name matches, or null when none is open. Tests use both
// results to wait for a dialog to appear and, later, to vanish.
QDialog *pickerDialogNamed(const char *name)
{
    for (QDialog *dialog : navigatorKey().openDialogs()) {
        if (dialog->objectName() == QLatin1String(name))
            return dialog;
    }
    return nullptr;
}

class SamplyPickerTest : public ScreenFixture
{
public:
    // The stack is sized to the window and given the screens before the window is shown, so
    // dialogs open over a window that is already laid out.
    void SetUp() override
    {
        window.resize(900, 800);
        stack = new QStackedWidget(&window);
        stack->resize(window.size());
        showScreensIn(*stack);
        window.show();
    }

    // A fresh container, sim and stored token for one case.
    void given(const QStringList &simOptions, bool signedIn, std::optional<QString> chosen)
    {
        // Reset for every case, so a close left over from an earlier case in the same test cannot
        // satisfy this case's wait for closed.
        closed = false;
        // A new container per case drops the model state, cached lists and settings of the case
        // before.
        container = std::make_unique<AppContainer>();
        // The stand-in answers alike for every case with the same options: it starts again only
        // when they change (a start is the slowest part of a case).
        if (!sim || simOptions != startedWith) {
            sim.reset();
            sim = std::make_unique<StandinProcess>(QStringLiteral("samply_sim"),
                                                   QStringList{QStringLiteral("--log"), logPath()} + simOptions);
            startedWith = simOptions;
        }
        QFile::remove(logPath());
        const QString login = sim->address() + QStringLiteral("/auth/partner/samply");
        container->read(webSettingsProvider).setSamply(true, login, sim->address());
        // run waits for the write to finish, so the dialog opened next already sees this case's
        // signed-in or signed-out state.
        run(writeSamplyToken(signedIn ? pickerToken : QString()));
        // The selection is cleared before the optional preset, so EdgeCases' chosenAfter compares
        // against a state set only by this case.
        model().emptySamplyProjectSelection();
        if (chosen) {
            // Only the id is compared after each EdgeCases run; the name is set so that the model
            // holds a complete earlier choice.
            model().setSamplyProjectID(*chosen);
            model().setSamplyProjectName(QStringLiteral("chosen before"));
        }
    }

    ExportDataModel &model() { return container->read(exportProvider); }
    QString logPath() const { return folder.file(QStringLiteral("samply.log")); }
    // Each log line is a JSON object with a route field. Routes come back in log order, and tests
    // count them by name, for example "list" reaching 2 after a login.
    QStringList simRoutes() const
    {
        QStringList routes;
        for (const Json &line : readStandinLog(logPath()))
            routes << QString::fromStdString(line.at("route").get<std::string>());
        return routes;
    }

    // detach runs the async show with the window as context and sets closed when it ends. The
    // dialog appears some time after the call, so the method waits for it by name. If the wait
    // runs out, the final lookup returns null, which every test asserts against.
    QDialog *open()
    {
        detach(showSamplyFilesystem(*container), &window, [this] { closed = true; });
        waitUntil([] { return pickerDialogNamed("samplyFilesystem") != nullptr; });
        return pickerDialogNamed("samplyFilesystem");
    }

    // Rows hidden by a search stay as children of the dialog. Only rows visible to the dialog are
    // kept here, so the list matches what the filter shows, in child order.
    static QList<QFrame *> rows(QDialog *dialog)
    {
        QList<QFrame *> shown;
        for (QFrame *row : dialog->findChildren<QFrame *>(QStringLiteral("samplyProjectRow"))) {
            if (row->isVisibleTo(dialog))
                shown << row;
        }
        return shown;
    }
    static QStringList rowNames(QDialog *dialog)
    {
        QStringList names;
        for (QFrame *row : rows(dialog))
            names << row->findChild<QLabel *>(QStringLiteral("samplyProjectName"))->text();
        return names;
    }
    // A row's pending property marks the choice that is highlighted but not yet confirmed. The ids
    // are read from each row's projectId property.
    static QStringList pendingRows(QDialog *dialog)
    {
        QStringList ids;
        for (QFrame *row : rows(dialog)) {
            if (row->property("pending").toBool())
                ids << row->property("projectId").toString();
        }
        return ids;
    }
    // A child that is missing counts as not shown, so callers can use this before a panel has been
    // built.
    static bool shows(QDialog *dialog, const char *name)
    {
        QWidget *widget = dialog->findChild<QWidget *>(QLatin1String(name));
        return widget && widget->isVisibleTo(dialog);
    }
    static bool waitForRows(QDialog *dialog) { return waitUntil([&] { return !rows(dialog).isEmpty(); }); }
    // Clicks at (20, 10) inside the first visible row with that name. If no row matches, it
    // records a failure that does not stop the test, and clicks nothing.
    static void tapRow(QDialog *dialog, const QString &name)
    {
        for (QFrame *row : rows(dialog)) {
            if (row->findChild<QLabel *>(QStringLiteral("samplyProjectName"))->text() == name) {
                QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
                return;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    // setText gives the filter the whole query in one change, unlike typing it key by key.
    static void search(QDialog *dialog, const QString &text)
    {
        dialog->findChild<QLineEdit *>(QStringLiteral("samplySearch"))->setText(text);
    }

    TempFolder folder;
    QWidget window;
    QStackedWidget *stack = nullptr;
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<StandinProcess> sim;
    QStringList startedWith;
    bool closed = false;
};

} // namespace

// The query is trimmed and lower-cased, then matched as a substring of the lower-cased name.
// Worked case: "  MIX " becomes "mix", which matches "Final mix" (1) and "Mixdown" (4) but not
// "Album STEMS". An empty or blank query keeps all four projects, the nameless id 3 included.
// "unnamed" finds nothing, because a nameless project has no name to match. "final  mix" finds
// nothing, because the inner double blank is kept.
TEST(SamplyProjectSearch, TrimmedLowerCasedContained)
{
    const Json projects = parseJson(QByteArray(
        R"([{"id":"1","name":"Final mix"},{"id":"2","name":"Album STEMS"},{"id":"3"},{"id":"4","name":"Mixdown"}])"));
    const std::vector<std::pair<QString, QStringList>> cases{
        {"", {"1", "2", "3", "4"}},  {"   ", {"1", "2", "3", "4"}}, {"  MIX ", {"1", "4"}},
        {"stems", {"2"}},            {"unnamed", {}},               {"final  mix", {}},
    };
    for (const auto &[query, ids] : cases) {
        QStringList found;
        for (const Json &project : filterSamplyProjects(projects, query))
            found << samplyProjectId(project);
        EXPECT_EQ(found, ids) << '"' << query.toStdString() << '"';
    }
}

TEST_F(SamplyPickerTest, EdgeCases)
{
    struct Case
    {
        const char *name;
        QStringList simOptions;
        bool signedIn;
        std::optional<QString> chosen;
        std::function<void(SamplyPickerTest &, QDialog *)> act;
        std::optional<QString> chosenAfter;
        bool closesDialog;
    };
    const std::vector<Case> cases{
        {"no token: the sign-in panel", {}, false, std::nullopt,
         [](SamplyPickerTest &, QDialog *dialog) {
             EXPECT_TRUE(shows(dialog, "samplySignIn"));
             EXPECT_FALSE(shows(dialog, "samplyLibrary"));
             // The sign-in panel is 400 by 150; the library panel checked below is 500 by 600.
             EXPECT_EQ(dialog->findChild<QFrame *>("overlayPanel")->size(), QSize(400, 150));
             clickButton(dialog, "samplyClose");
         },
         std::nullopt, true},
        {"token: the library with the chosen project highlighted", {}, true, "p-102",
         [](SamplyPickerTest &, QDialog *dialog) {
             ASSERT_TRUE(waitForRows(dialog));
             EXPECT_EQ(rowNames(dialog), (QStringList{"Final mix", "Album stems", "Demo takes"}));
             // A project chosen before opening shows as the single pending row.
             EXPECT_EQ(pendingRows(dialog), QStringList{"p-102"});
             EXPECT_EQ(dialog->findChild<QFrame *>("overlayPanel")->size(), QSize(500, 600));
             clickButton(dialog, "samplyConfirm");
         },
         "p-102", true},
        {"Cancel after row clicks changes nothing", {}, true, "p-102",
         [](SamplyPickerTest &, QDialog *dialog) {
             ASSERT_TRUE(waitForRows(dialog));
             tapRow(dialog, "Final mix");
             // The tap moves the highlight to p-101, but Cancel leaves the model at p-102: only
             // Confirm writes the choice.
             EXPECT_EQ(pendingRows(dialog), QStringList{"p-101"});
             clickButton(dialog, "samplyCancel");
         },
         "p-102", true},
        {"a click outside after row clicks changes nothing", {}, true, "p-102",
         [](SamplyPickerTest &, QDialog *dialog) {
             ASSERT_TRUE(waitForRows(dialog));
             tapRow(dialog, "Demo takes");
             // The click at (5, 5) lands on the dialog outside its panel. It is expected to close
             // the dialog and keep p-102.
             QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
         },
         "p-102", true},
        {"the highlighted row clicked, then Confirm, clears the choice", {}, true, "p-102",
         [](SamplyPickerTest &, QDialog *dialog) {
             ASSERT_TRUE(waitForRows(dialog));
             tapRow(dialog, "Album stems");
             // Tapping the row that is already highlighted removes the highlight, so the Confirm
             // that follows clears the stored choice.
             EXPECT_TRUE(pendingRows(dialog).isEmpty());
             clickButton(dialog, "samplyConfirm");
         },
         std::nullopt, true},
        {"Confirm with no project chosen says so and stays; a tap takes the note away", {}, true, std::nullopt,
         [](SamplyPickerTest &, QDialog *dialog) {
             ASSERT_TRUE(waitForRows(dialog));
             EXPECT_FALSE(shows(dialog, "samplyNeedsProject"));
             // Confirm with nothing highlighted keeps the dialog open and shows the note instead
             // of closing.
             clickButton(dialog, "samplyConfirm");
             EXPECT_TRUE(shows(dialog, "samplyNeedsProject"));
             EXPECT_EQ(dialog->findChild<QLabel *>("samplyNeedsProject")->text(),
                       "Choose a project for your prints first, or Cancel to print without Samply.");
             EXPECT_TRUE(unreadableParts(*dialog).isEmpty()) << unreadableParts(*dialog).join('\n').toStdString();
             EXPECT_TRUE(dialog->isVisible());
             // The first tap hides the note. The second tap on the same row removes the highlight
             // again, so the Cancel leaves no choice.
             tapRow(dialog, "Demo takes");
             EXPECT_FALSE(shows(dialog, "samplyNeedsProject"));
             tapRow(dialog, "Demo takes");
             clickButton(dialog, "samplyCancel");
         },
         std::nullopt, true},
        {"another row, then Confirm, chooses it", {}, true, std::nullopt,
         [](SamplyPickerTest &self, QDialog *dialog) {
             ASSERT_TRUE(waitForRows(dialog));
             tapRow(dialog, "Demo takes");
             clickButton(dialog, "samplyConfirm");
             // Confirm stores the name alongside the id checked as chosenAfter.
             EXPECT_EQ(self.model().samplyProjectName, "Demo takes");
         },
         "p-103", true},
        {"a search of MIX with blanks around finds Final mix", {}, true, std::nullopt,
         [](SamplyPickerTest &, QDialog *dialog) {
             ASSERT_TRUE(waitForRows(dialog));
             // The clear action is hidden while the field is empty and shows once it holds text.
             // Triggering it empties the field and brings back all three rows.
             auto *clear = dialog->findChild<QAction *>("samplySearchClear");
             EXPECT_FALSE(clear->isVisible());
             search(dialog, "  MIX ");
             EXPECT_EQ(rowNames(dialog), QStringList{"Final mix"});
             EXPECT_TRUE(clear->isVisible());
             clear->trigger();
             EXPECT_EQ(rowNames(dialog).size(), 3);
             clickButton(dialog, "samplyCancel");
         },
         std::nullopt, true},
        {"Logout clears the choice at once, without Confirm", {}, true, "p-101",
         [](SamplyPickerTest &self, QDialog *dialog) {
             ASSERT_TRUE(waitForRows(dialog));
             LogCapture log;
             clickButton(dialog, "samplyLogout");
             // Checked right after the click, before any wait, because Logout is expected to clear
             // the choice at once.
             EXPECT_FALSE(self.model().samplyProjectId.has_value());
             // The sign-in panel may come some time after the click, so this step waits for it.
             EXPECT_TRUE(waitUntil([&] { return shows(dialog, "samplySignIn"); }));
             // The stored token is expected to be gone after Logout.
             EXPECT_EQ(run(readSamplyToken()), "");
             EXPECT_TRUE(log.has("Logged out from Samply."));
             clickButton(dialog, "samplyClose");
         },
         std::nullopt, true},
        {"without name, creator or artwork", {"--projects", R"([{"id":"x"},{"id":"y","name":"Named","creator":{"displayName":"Ada"},"artwork":"/artwork/y.png"}])"},
         true, std::nullopt,
         [](SamplyPickerTest &, QDialog *dialog) {
             ASSERT_TRUE(waitForRows(dialog));
             // The fallback texts "Unnamed Project" and "Unknown creator" show for missing fields.
             EXPECT_EQ(rowNames(dialog), (QStringList{"Unnamed Project", "Named"}));
             const QList<QFrame *> shown = rows(dialog);
             EXPECT_EQ(shown[0]->findChild<QLabel *>("samplyProjectCreator")->text(), "Unknown creator");
             EXPECT_EQ(shown[1]->findChild<QLabel *>("samplyProjectCreator")->text(), "Ada");
             // A row without artwork has no artwork flag. The named row gets its flag only after
             // its picture arrives, hence the wait.
             EXPECT_FALSE(shown[0]->findChild<QLabel *>("samplyProjectPicture")->property("artwork").toBool());
             EXPECT_TRUE(waitUntil([&] {
                 const QList<QFrame *> now = rows(dialog);
                 return now.size() == 2 && now[1]->findChild<QLabel *>("samplyProjectPicture")->property("artwork").toBool();
             })) << "the artwork loads from its address";
             // The fallback label is not searched: "unnamed" finds nothing, while "named" matches
             // only "Named".
             search(dialog, "unnamed");
             EXPECT_TRUE(rowNames(dialog).isEmpty());
             search(dialog, "named");
             EXPECT_EQ(rowNames(dialog), QStringList{"Named"});
             clickButton(dialog, "samplyCancel");
         },
         std::nullopt, true},
        {"a 204 list shows no project", {"--status", "list=204"}, true, std::nullopt,
         [](SamplyPickerTest &, QDialog *dialog) {
             EXPECT_TRUE(waitUntil([&] { return shows(dialog, "samplyNoProjects"); }));
             EXPECT_TRUE(rows(dialog).isEmpty());
             clickButton(dialog, "samplyCancel");
         },
         std::nullopt, true},
        {"an empty list shows no project", {"--projects", "[]"}, true, std::nullopt,
         [](SamplyPickerTest &, QDialog *dialog) {
             EXPECT_TRUE(waitUntil([&] { return shows(dialog, "samplyNoProjects"); }));
             clickButton(dialog, "samplyCancel");
         },
         std::nullopt, true},
    };
    // SCOPED_TRACE labels each failure with the case name. An ASSERT inside act returns only from
    // that lambda, so the close and choice checks below still run. A failed ASSERT in this loop
    // itself ends the whole test, skipping the cases after it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        given(c.simOptions, c.signedIn, c.chosen);
        QDialog *dialog = open();
        ASSERT_NE(dialog, nullptr);
        c.act(*this, dialog);
        // waitUntil returns whether closed became true in time; that result is compared with what
        // the case expects.
        EXPECT_EQ(waitUntil([this] { return closed; }), c.closesDialog);
        EXPECT_EQ(model().samplyProjectId, c.chosenAfter);
    }
}

// Tapping, searching and arriving pictures must update the rows already built. The tests compare
// the QFrame pointers themselves, not only the texts.
TEST_F(SamplyPickerTest, TapsSearchesAndArrivingPictures_UpdateTheRowsInPlace)
{
    given({}, true, std::nullopt);
    QDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitForRows(dialog));
    const QList<QFrame *> laidOut = rows(dialog);
    ASSERT_EQ(laidOut.size(), 3);
    // The pictures arrive one by one; each lands in the row laid out before it came.
    const auto showsArtwork = [](QFrame *row) {
        return row->findChild<QLabel *>(QStringLiteral("samplyProjectPicture"))->property("artwork").toBool();
    };
    // With default options, the test expects pictures for the first two rows only, so the third
    // row stays without artwork.
    ASSERT_TRUE(waitUntil([&] { return showsArtwork(laidOut[0]) && showsArtwork(laidOut[1]); }));
    EXPECT_FALSE(showsArtwork(laidOut[2]));

    tapRow(dialog, "Final mix");
    EXPECT_EQ(pendingRows(dialog), QStringList{"p-101"});
    search(dialog, "stems");
    EXPECT_EQ(rowNames(dialog), QStringList{"Album stems"});
    // The search hides the other rows instead of building new ones: the row left is the very frame
    // laid out second.
    EXPECT_EQ(rows(dialog), QList<QFrame *>{laidOut[1]});
    search(dialog, "");
    // Clearing the search shows the same three frames in the same order.
    EXPECT_EQ(rows(dialog), laidOut) << "the same rows, none laid out again";
    // Exactly three row frames exist in all, so no hidden copies were added along the way.
    EXPECT_EQ(dialog->findChildren<QFrame *>(QStringLiteral("samplyProjectRow")).size(), 3);
    clickButton(dialog, "samplyCancel");
    EXPECT_TRUE(waitUntil([this] { return closed; }));
}

TEST_F(SamplyPickerTest, Artwork_IsFetchedOnlyFromTheWeb)
{
    // A real picture on this machine: a row that fetched it would show it.
    const QString local = folder.file(QStringLiteral("local.png"));
    QImage tile(40, 40, QImage::Format_RGB32);
    tile.fill(Qt::red);
    ASSERT_TRUE(tile.save(local, "PNG"));
    QByteArray png;
    // The same red tile is encoded to PNG in memory for the data URL, so a row that decoded it
    // would show a real picture.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    Json projects = Json::array();
    projects.push_back({{"id", "f"}, {"name", "From a file"}, {"artwork", toStd(QUrl::fromLocalFile(local).toString())}});
    projects.push_back({{"id", "d"}, {"name", "Inline"}, {"artwork", "data:image/png;base64," + png.toBase64().toStdString()}});
    projects.push_back({{"id", "w"}, {"name", "From the web"}, {"artwork", "/artwork/w.png"}});
    given({QStringLiteral("--projects"), jsonText(projects)}, true, std::nullopt);
    QDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitForRows(dialog));
    auto loaded = [dialog] {
        QStringList names;
        for (QFrame *row : rows(dialog)) {
            if (row->findChild<QLabel *>("samplyProjectPicture")->property("artwork").toBool())
                names << row->findChild<QLabel *>(QStringLiteral("samplyProjectName"))->text();
        }
        return names;
    };
    // The rows before it asked first: once the web picture is in, theirs would be too.
    ASSERT_TRUE(waitUntil([&] { return loaded().contains(QStringLiteral("From the web")); }));
    // Events still queued after the wait are handled before the check, so a late local or inline
    // picture would be caught.
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded(), QStringList{QStringLiteral("From the web")});
    EXPECT_EQ(simRoutes().count("artwork"), 1);
    clickButton(dialog, "samplyCancel");
    EXPECT_TRUE(waitUntil([this] { return closed; }));
}

// Login opens the partner page through the platform's URL launcher, and the project lists are read
// again. The list watched outside the dialog is what shows the second read.
TEST_F(SamplyPickerTest, Login_OpensThePartnerPageAndReadsTheListAgain)
{
    given({}, false, std::nullopt);
    QDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    // A list watched elsewhere shows that the lists are read again.
    QObject watcher;
    // The watcher object keeps a watch on the list for pickerToken for as long as it lives, which
    // is the whole test.
    container->read(samplyProjectsProvider).watch(pickerToken, &watcher);
    // The first list request is awaited before Login, so that the count of 2 further down can only
    // come from a fresh read.
    ASSERT_TRUE(waitUntil([this] { return simRoutes().count("list") == 1; }));

    clickButton(dialog, "samplyLogin");

    // The cast fails unless the platform's launcher is the recording one, in which case the test
    // stops.
    auto *launcher = dynamic_cast<RecordingUrlLauncher *>(&platform().urlLauncher());
    ASSERT_NE(launcher, nullptr);
    EXPECT_TRUE(waitUntil([&] { return !launcher->opened.isEmpty(); }));
    // The opened address is exactly the login address that given configured.
    EXPECT_EQ(launcher->opened, QStringList{sim->address() + "/auth/partner/samply"});
    EXPECT_TRUE(waitUntil([this] { return simRoutes().count("list") == 2; }));
    // No token has come back by link yet: the dialog stays on its sign-in panel.
    EXPECT_TRUE(shows(dialog, "samplySignIn"));
}

// The sign-in page's link brings the token while the sign-in panel is open: the projects show
// in the same dialog, without closing it and opening the library again.
TEST_F(SamplyPickerTest, SignIn_TheTokenLinkShowsTheProjectsInTheOpenDialog)
{
    given({}, false, std::nullopt);
    QDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    clickButton(dialog, "samplyLogin");
    auto *launcher = dynamic_cast<RecordingUrlLauncher *>(&platform().urlLauncher());
    ASSERT_NE(launcher, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !launcher->opened.isEmpty(); }));

    LogCapture log;
    int asked = 0;
    // The presenter's first callback counts how often it is asked and co_returns false. The other
    // three callbacks do nothing.
    DeepLinkFlow links(*container, container->read(deepLinkHooksProvider),
                       DeepLinkPresenter{[&asked](QString, QString, QString) -> QCoro::Task<bool> {
                                             ++asked;
                                             co_return false;
                                         },
                                         [](QString, QString) {}, [](QString, QString) {}, [](DeepLinkTarget) {}});
    // run waits until the link has been handled, so the log check below sees its result.
    run(links.handle(QStringLiteral("cadro://samply?token=") + pickerToken));
    EXPECT_TRUE(log.has("Samply projects list refreshed."));
    // The count staying at 0 shows that the presenter was not asked: the link was taken by the
    // sign-in this dialog had started.
    EXPECT_EQ(asked, 0) << "the sign-in this dialog opened waited for it";

    ASSERT_TRUE(waitUntil([&] { return shows(dialog, "samplyLibrary"); }));
    EXPECT_FALSE(shows(dialog, "samplySignIn"));
    // The same dialog now shows the library, with its panel at the library's 500 by 600.
    EXPECT_EQ(dialog->findChild<QFrame *>("overlayPanel")->size(), QSize(500, 600));
    ASSERT_TRUE(waitForRows(dialog));
    EXPECT_EQ(rowNames(dialog), (QStringList{"Final mix", "Album stems", "Demo takes"}));
    tapRow(dialog, "Album stems");
    clickButton(dialog, "samplyConfirm");
    EXPECT_TRUE(waitUntil([this] { return closed; }));
    // A project chosen after a sign-in by link is stored the same way as any other choice.
    EXPECT_EQ(model().samplyProjectId, QStringLiteral("p-102"));
}

// Signed out, the panel says what signing in is for above its button; each part whole and apart.
TEST_F(SamplyPickerTest, SignIn_PanelSaysWhatSigningInDoesAboveTheButton)
{
    given({}, false, std::nullopt);
    QDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shows(dialog, "samplySignIn"); }));
    // Pending events are handled so that the layout has settled before any geometry is read.
    QCoreApplication::processEvents();
    auto *panel = dialog->findChild<QWidget *>(QStringLiteral("samplySignIn"));
    auto *text = dialog->findChild<QLabel *>(QStringLiteral("samplySignInText"));
    auto *login = dialog->findChild<QWidget *>(QStringLiteral("samplyLogin"));
    auto *logo = dialog->findChild<QWidget *>(QStringLiteral("samplyLogo"));
    ASSERT_TRUE(panel && text && login && logo);
    EXPECT_EQ(text->text(), QStringLiteral("Sign in to upload your prints to Samply projects."));
    // Maps a widget's top-left corner into panel coordinates and keeps its size, giving rectangles
    // that can be compared within the panel.
    auto rectOf = [&](const QWidget *w) { return QRect(w->mapTo(panel, QPoint(0, 0)), w->size()); };
    for (const QWidget *part : {static_cast<QWidget *>(text), login, logo}) {
        EXPECT_TRUE(part->isVisible()) << part->objectName().toStdString();
        EXPECT_TRUE(panel->rect().contains(rectOf(part))) << part->objectName().toStdString();
    }
    // The label must be at least as tall as its wrapped text needs at its current width, so no
    // line is cut off.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    // Strict comparisons: the logo ends above the text, and the text ends above the button, with
    // no overlap.
    EXPECT_LT(rectOf(logo).bottom(), rectOf(text).top());
    EXPECT_LT(rectOf(text).bottom(), rectOf(login).top());
}

TEST_F(SamplyPickerTest, AddNew_NameDialog_LimitsStartsWithTheBaseNameAndSendsUntrimmed)
{
    given({}, true, std::nullopt);
    // A 60-character base name, longer than the 50-character limit the first case expects.
    model().baseFileName = QString(60, u'b');
    QDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitForRows(dialog));

    struct Case
    {
        const char *name;
        std::function<void(QLineEdit *, QDialog *)> act;
        std::optional<QString> created;
    };
    const std::vector<Case> cases{
        {"starts with the base name, cut to 50, and refuses more",
         [](QLineEdit *field, QDialog *) {
             EXPECT_EQ(field->text(), QString(50, u'b'));
             QTest::keyClicks(field, "xyz");
             EXPECT_EQ(field->text(), QString(50, u'b'));
             pickerDialogNamed("samplyProjectNameDialog")->findChild<QAbstractButton *>("samplyNameCancel")->click();
         },
         std::nullopt},
        {"an empty name does nothing",
         [](QLineEdit *field, QDialog *name) {
             field->clear();
             name->findChild<QAbstractButton *>("samplyNameConfirm")->click();
         },
         std::nullopt},
        {"the name goes as typed, blanks kept, by Return",
         [](QLineEdit *field, QDialog *) {
             field->setText("  Big mix  ");
             QTest::keyClick(field, Qt::Key_Return);
         },
         "  Big mix  "},
    };
    // The cases that create nothing are checked only through the create count and the final body
    // list, and both need a later create to show anything, so the last case must create a project.
    ASSERT_TRUE(cases.back().created) << "the last case creates: it is the later event for the ones before";
    std::vector<Json> createdNames;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counts taken before each case let every case check only its own requests.
        const qsizetype before = simRoutes().count("create");
        const qsizetype listsBefore = simRoutes().count("list");
        clickButton(dialog, "samplyAddNew");
        ASSERT_TRUE(waitUntil([] { return pickerDialogNamed("samplyProjectNameDialog") != nullptr; }));
        QDialog *name = pickerDialogNamed("samplyProjectNameDialog");
        c.act(name->findChild<QLineEdit *>("samplyProjectName"), name);
        // The name dialog must close in every case, whether it was cancelled, confirmed empty or
        // confirmed with Return.
        ASSERT_TRUE(waitUntil([] { return pickerDialogNamed("samplyProjectNameDialog") == nullptr; }));
        if (!c.created) {
            // Shown below by the next created project: its create must be the only one since.
            EXPECT_EQ(simRoutes().count("create"), before);
            continue;
        }
        // A create is followed by a fresh list read. Waiting for that read ensures the create
        // request is already in the log.
        ASSERT_TRUE(waitUntil([&] { return simRoutes().count("list") > listsBefore; }));
        Json createdBody;
        // The last create line in the log is the one from this case.
        for (const Json &line : readStandinLog(logPath())) {
            if (line.at("route") == "create")
                createdBody = line.at("body");
        }
        EXPECT_EQ(createdBody, (Json{{"name", toStd(*c.created)}}));
        ASSERT_TRUE(waitUntil([&] { return rowNames(dialog).contains(*c.created); }));
        // Creating a project leaves the highlight empty.
        EXPECT_TRUE(pendingRows(dialog).isEmpty()) << "a new project is not chosen";
        createdNames.push_back(Json{{"name", toStd(*c.created)}});
    }
    std::vector<Json> createBodies;
    for (const Json &line : readStandinLog(logPath()))
        if (line.at("route") == "create")
            createBodies.push_back(line.at("body"));
    // Only the one creating case sent a body, with the blanks kept in the name.
    EXPECT_EQ(createBodies, createdNames) << "a cancelled or empty name created nothing";
    clickButton(dialog, "samplyCancel");
}

// A failed create shows an error dialog whose message depends on the status. The list stays as it
// was and is not read again.
TEST_F(SamplyPickerTest, AddNew_CreationFails_ShowsTheErrorAndKeepsTheList)
{
    struct Case
    {
        const char *status;
        QString text;
    };
    const Case cases[] = {
        {"create=500", "Failed to create project: please check your internet connection and try again."},
        // A sign-in Samply no longer takes is not mended by checking the connection.
        {"create=401", "Samply no longer accepts your sign-in: log out, then sign in to Samply again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        given({"--status", c.status}, true, std::nullopt);
        QDialog *dialog = open();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitForRows(dialog));

        clickButton(dialog, "samplyAddNew");
        ASSERT_TRUE(waitUntil([] { return pickerDialogNamed("samplyProjectNameDialog") != nullptr; }));
        QDialog *name = pickerDialogNamed("samplyProjectNameDialog");
        name->findChild<QLineEdit *>("samplyProjectName")->setText("Doomed");
        name->findChild<QAbstractButton *>("samplyNameConfirm")->click();

        ASSERT_TRUE(waitUntil([] { return pickerDialogNamed("samplyErrorDialog") != nullptr; }));
        QDialog *error = pickerDialogNamed("samplyErrorDialog");
        QStringList texts;
        for (QLabel *label : error->findChildren<QLabel *>())
            texts << label->text();
        // The error dialog's labels, in child order, are exactly the title and the message.
        EXPECT_EQ(texts, (QStringList{"Error", c.text}));
        EXPECT_FALSE(shows(dialog, "samplyCreating"));
        EXPECT_EQ(rowNames(dialog).size(), 3);
        // The list was read only once, when the dialog opened, so the failure did not refresh it.
        EXPECT_EQ(simRoutes().count("list"), 1);
        EXPECT_EQ(unreadableParts(*error), QStringList{});
        error->findChild<QAbstractButton *>("samplyErrorDismiss")->click();
        EXPECT_TRUE(waitUntil([] { return pickerDialogNamed("samplyErrorDialog") == nullptr; }));
        clickButton(dialog, "samplyCancel");
        EXPECT_TRUE(waitUntil([this] { return closed; }));
    }
}

TEST_F(SamplyPickerTest, Screenshot_LibraryAndSignIn)
{
    given({}, true, "p-102");
    QDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitForRows(dialog));
    // Both default pictures are awaited so that the saved library picture shows them.
    ASSERT_TRUE(waitUntil([&] {
        int loaded = 0;
        for (QFrame *row : rows(dialog))
            loaded += row->findChild<QLabel *>("samplyProjectPicture")->property("artwork").toBool();
        return loaded == 2;
    }));
    const QImage library = window.grab().toImage();
    EXPECT_FALSE(library.isNull());
    library.save(QStringLiteral(CADRO_BUILD_DIR "/samply_picker.png"));

    clickButton(dialog, "samplyLogout");
    ASSERT_TRUE(waitUntil([&] { return shows(dialog, "samplySignIn"); }));
    // The result of this wait is not checked itself; the next line reports any parts still
    // unreadable after it.
    waitUntil([&] { return unreadableParts(*dialog).isEmpty(); });
    EXPECT_EQ(unreadableParts(*dialog), QStringList{});
    EXPECT_EQ(mismatchedControls(*dialog), QStringList{});
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/samply_sign_in.png"));
    clickButton(dialog, "samplyClose");
    EXPECT_TRUE(waitUntil([this] { return closed; }));
}

// A list Samply would not give is no empty account: under "No projects found." the picker says
// why, in words, and what mends it; an empty account says nothing more.
TEST_F(SamplyPickerTest, ListNotRead_SaysWhyAndWhatToDo)
{
    struct Case
    {
        const char *what;
        QStringList simOptions;
        /** "": no line beside "No projects found.". */
        QString problem;
    };
    const Case cases[] = {
        {"the sign-in ran out", {"--token", "a-newer-token"},
         "Samply no longer accepts your sign-in: log out, then sign in to Samply again."},
        {"Samply fails", {"--status", "list=500"}, "Samply could not list your projects just now: refresh in a while."},
        {"no project at all", {"--projects", "[]"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        given(c.simOptions, true, std::nullopt);
        QDialog *dialog = open();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitUntil([&] { return shows(dialog, "samplyNoProjects"); }));
        auto *problem = dialog->findChild<QLabel *>(QStringLiteral("samplyListProblem"));
        if (c.problem.isEmpty()) {
            // For an empty account the problem label does not exist at all, which is more than
            // merely being hidden.
            EXPECT_EQ(problem, nullptr);
        } else {
            ASSERT_NE(problem, nullptr);
            EXPECT_TRUE(problem->isVisibleTo(dialog));
            EXPECT_EQ(problem->text(), c.problem);
            // The message is shown as plain text, so markup-like characters in it are not
            // interpreted.
            EXPECT_EQ(problem->textFormat(), Qt::PlainText);
        }
        // The picture is saved only for the cases that show a problem, and each such case writes
        // over the same file.
        if (problem) {
            EXPECT_EQ(unreadableParts(*dialog), QStringList{});
            dialog->grab().save(QStringLiteral(CADRO_BUILD_DIR "/samply_list_problem.png"));
        }
        clickButton(dialog, "samplyCancel");
        EXPECT_TRUE(waitUntil([this] { return closed; }));
    }
}
