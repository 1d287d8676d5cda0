/*
 * Drives the settings dialog and the dialogs it opens: the custom instruments editor, the strip
 * silence and stereo-to-mono options, and the alerts. Everything runs inside a window whose stack
 * shows the navigator's screens, with a scoped preferences store and fake file dialogs. A test
 * opens the dialog with open(), which runs showSettings detached and finds the dialog by object
 * name among the open dialogs. It then clicks shown buttons by their text, types into fields found
 * by object name, and waits on `closed`. The checks read the instrument and class notifiers, the
 * store and files on disk, including stores that cannot be written, to show which edits stay in
 * memory, which are stored, and which alerts appear.
 */
#include "ui/settings/settings_dialog.h"

#include "core/async.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "flows/import/home_state.h"
#include "platform/gui/qt_hot_key_manager.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/import_preferences.h"
#include "state/import_settings.h"
#include "state/providers.h"
#include "support/control_checks.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/full_disk.h"
#include "support/input.h"
#include "support/log_capture.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/import/home.h"
#include "ui/import/wave_forms.h"
#include "ui/settings/category_row.h"
#include "ui/settings/import_container.h"
#include "ui/shell/navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Returns the first open dialog with that object name, cast to T. The result is null when none
// matches, or when the first match is not a T. Callers poll it in waitUntil while dialogs open and
// close.
template<typename T = QDialog>
T *openDialogNamed(const char *name)
{
    for (QDialog *dialog : navigatorKey().openDialogs()) {
        if (dialog->objectName() == QLatin1String(name))
            return qobject_cast<T *>(dialog);
    }
    return nullptr;
}

class SettingsDialogTest : public ScreenFixture
{
protected:
    // The fake file dialogs are installed on the platform before anything can ask for a file.
    // notifier and classes point at the container's providers, which tests change and read
    // directly.
    void SetUp() override
    {
        platform().setFileDialogs(dialogs);
        window.resize(1000, 800);
        stack = new QStackedWidget(&window);
        stack->resize(window.size());
        showScreensIn(*stack);
        window.show();
        notifier = &container.read(instrumentNotifierProvider);
        classes = &container.read(instrumentProvider);
    }

    /** Opens the dialog; `closed` turns true once showSettings completes. */
    SettingsDialog *open()
    {
        // The reset is needed because some tests open the dialog more than once. EXPECT is used
        // here because gtest's ASSERT macros cannot be used in a function that returns a value, so
        // callers check the pointer as well.
        closed = false;
        detach(showSettings(container), &window, [this] { closed = true; });
        auto *dialog = openDialogNamed<SettingsDialog>("settingsDialog");
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    static QWidget *content(SettingsDialog *dialog) { return dialog->content(); }

    ScopedPreferences preferences;
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    QWidget window;
    QStackedWidget *stack = nullptr;
    AppContainer container;
    InstrumentNotifier *notifier = nullptr;
    InstrumentClassNotifier *classes = nullptr;
    // A temporary folder for preset files and for store paths that cannot be written.
    TempFolder folder;
    bool closed = false;
};

} // namespace

TEST_F(SettingsDialogTest, Open_AgainstTheRightEdgeAndAClickBesideItClosesLikeCancel)
{
    SettingsDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    // The dialog itself covers the whole window, so a click anywhere around the panel reaches it.
    EXPECT_EQ(dialog->geometry(), window.rect()) << "the barrier covers the window";
    // Under the top bar's settings row, which stays whole above the panel.
    EXPECT_EQ(dialog->panel()->geometry(), QRect(90, OverlayDialog::rightEdgeTop, 1000 - 100, 800 - OverlayDialog::rightEdgeTop - 10));
    EXPECT_EQ(content(dialog)->findChild<QTabWidget *>()->tabText(0), "Import track");
    EXPECT_EQ(content(dialog)->findChild<QTabWidget *>()->tabText(1), "Module");

    // An edit stays in memory; the click beside the panel stores nothing.
    clickShownButton(content(dialog), QStringLiteral("+ Add category"));
    // (40, 400) lies left of the panel, which starts at x 90.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(40, 400));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    // The category added in the dialog stays in memory.
    EXPECT_EQ(classes->instruments->size(), 1u);
    // Neither the flag that marks stored preferences nor the categories key was written.
    EXPECT_FALSE(preferences.store().contains("isPreferencesSetTest"));
    EXPECT_FALSE(preferences.store().contains("classesConfigTest1"));
}

// The window is built once ahead, unseen: it opens nothing, stores nothing, and the window the
// user opens later shows the settings as they are then, also those changed after the warm-up.
TEST_F(SettingsDialogTest, WarmUp_OpensAndStoresNothingAndTheOpenedWindowShowsTheSettingsOfThen)
{
    ImportSettingsFlow flow(container);
    // A naming style chosen before the warm-up, so the later opening can be told apart from it.
    flow.pickNamingStyle(QStringLiteral("2"));
    // Counted before the warm-up so the check afterwards can show that no top-level widget is left
    // behind.
    const auto topLevels = QApplication::topLevelWidgets().size();

    warmSettingsWindow(container);
    QCoreApplication::processEvents();
    EXPECT_TRUE(navigatorKey().openDialogs().isEmpty());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevels) << "the warm-up's widgets are gone";
    EXPECT_FALSE(preferences.store().contains(QStringLiteral("isPreferencesSetTest")));
    EXPECT_EQ(notifier->renamingStyle.text(), QStringLiteral("2"));

    // Changed between the warm-up and the opening.
    flow.addCategory();
    flow.pickNamingStyle(QStringLiteral("4"));
    flow.setStereoMono(!notifier->isStereoMonoActive);
    const bool stereoMono = notifier->isStereoMonoActive;

    SettingsDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    QStringList names;
    for (QLineEdit *field : content(dialog)->findChildren<QLineEdit *>(QStringLiteral("categoryName")))
        names << field->text();
    // The category added after the warm-up, named Custom, must be among the fields.
    EXPECT_TRUE(names.contains(QStringLiteral("Custom"))) << names.join(", ").toStdString();
    auto *naming = content(dialog)->findChild<QComboBox *>(QStringLiteral("Naming style"));
    ASSERT_NE(naming, nullptr);
    // Style '4' shows as 'lowercase', which is the choice made after the warm-up, not the '2' made
    // before it.
    EXPECT_EQ(naming->currentText(), QStringLiteral("lowercase"));
    EXPECT_EQ(content(dialog)->findChild<SettingsCheckbox *>(QStringLiteral("Stereo-to-mono"))->checkbox()->value(), stereoMono);
    clickShownButton(content(dialog), QStringLiteral("Cancel"));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
}

TEST_F(SettingsDialogTest, Confirm_StoresAndCloses)
{
    SettingsDialog *dialog = open();
    clickShownButton(content(dialog), QStringLiteral("+ Add category"));
    // Two adds give the names Custom and Custom-1, so the second add gets a suffix that keeps it
    // distinct.
    clickShownButton(content(dialog), QStringLiteral("+ Add category"));
    // Lets the table redraw from the refreshed list before the names are read.
    QCoreApplication::processEvents();
    QStringList names;
    for (QLineEdit *field : content(dialog)->findChildren<QLineEdit *>(QStringLiteral("categoryName")))
        names << field->text();
    EXPECT_EQ(names, (QStringList{"Custom", "Custom-1"})) << "the table shows the refreshed list";
    clickShownButton(content(dialog), QStringLiteral("Confirm"));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(preferences.store().getBool("isPreferencesSetTest"), true);
    // Confirm wrote both the flag and a categories text that holds the second name.
    EXPECT_TRUE(preferences.store().getString("classesConfigTest1").value_or("").contains("Custom-1"));
}

// A store that cannot take the settings: Confirm says so over the dialog, in words, and the
// stored file keeps every byte; the dialog stays open with the edits, and once the store takes
// writes again the same Confirm stores them and closes it.
TEST_F(SettingsDialogTest, Confirm_AStoreThatFailsSaysWhyKeepsTheFileAndTheDialogOpenToTryAgain)
{
    // Two kinds of failing store: a path whose folder cannot be made, and a store file reached
    // through a symlink onto a full disk.
    struct Case
    {
        const char *what;
        bool fullDiskThroughALink;
    };
    for (const Case c : {Case{"a store whose folder cannot be made", false}, Case{"a link onto a full disk", true}}) {
        SCOPED_TRACE(c.what);
        TempFolder here;
        std::optional<FullDisk> disk;
        // Without the link, the store opens this path directly, so the path and the real file are
        // the same.
        QString real = unwritableStorePath(here);
        QString path = real;
        // With the link, the real file lives on the full disk and the store opens a link to it in
        // the temp folder. The alert must name the real file, not the link.
        if (c.fullDiskThroughALink) {
            disk.emplace(here);
            real = disk->file(QStringLiteral("preferences.ini"));
            path = here.file(QStringLiteral("preferences.ini"));
            ASSERT_TRUE(QFile::link(real, path));
        }
        auto store = std::make_shared<Preferences>(path);
        if (disk) {
            // About 14000 bytes of category text and a preset name are written while the disk has
            // room. Filling the disk afterwards leaves an existing file whose bytes must survive.
            store->setAll({{QStringLiteral("classesConfigTest1"), QString(14000, u'c')}, {QStringLiteral("presetName"), QStringLiteral("Mix A")}});
            disk->fill();
        }
        // Taken after the fill and before the dialog opens, for a byte-for-byte comparison after
        // the failed Confirm.
        const QByteArray before = fileBytes(real);
        // setPreferences returns the store it replaces, which is put back at the end of each case.
        const auto previous = platform().setPreferences(store);

        SettingsDialog *dialog = open();
        clickShownButton(content(dialog), QStringLiteral("+ Add category"));
        bool retried = false;
        bool closedBeforeTheRetry = false;
        // Each time the dialog finishes, this records whether the retry had started yet. A finish
        // during the failed Confirm would leave it true.
        QObject::connect(dialog, &QDialog::finished, dialog, [&] { closedBeforeTheRetry = !retried; });
        clickShownButton(content(dialog), QStringLiteral("Confirm"));
        QDialog *alert = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (alert = openDialogNamed("settingsNotSaved")); }));
        QStringList texts;
        for (QLabel *label : alert->findChildren<QLabel *>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("Settings not saved"))) << texts.join(" | ").toStdString();
        const QString text = alert->findChild<QLabel *>(QStringLiteral("alertText"))->text();
        // The alert text starts with the real file's path followed by ' (', with the reason after
        // it.
        EXPECT_TRUE(text.startsWith(QStringLiteral("The settings could not be written to ") + real + QStringLiteral(" (")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("The settings saved before are kept"))) << text.toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(unreadableParts(*alert), QStringList{});
        EXPECT_TRUE(fileBytes(real) == before) << "the stored file was changed";
        clickShownButton(alert, QStringLiteral("Close"));
        ASSERT_TRUE(waitUntil([&] { return !openDialogNamed("settingsNotSaved"); }));
        // The same dialog object is still open after the alert closes.
        EXPECT_EQ(openDialogNamed<SettingsDialog>("settingsDialog"), dialog);

        // Room again: the full disk is emptied, the other store is swapped for one that works.
        if (disk)
            disk->free();
        else
            platform().setPreferences(previous);
        // Marks that any finish from now on belongs to the retry.
        retried = true;
        // The same Confirm, with the edits still in the dialog, now stores them and closes it.
        clickShownButton(content(dialog), QStringLiteral("Confirm"));
        ASSERT_TRUE(waitUntil([&] { return closed; }));
        EXPECT_FALSE(closedBeforeTheRetry) << "a store that failed left the dialog open";
        EXPECT_EQ(platform().preferences().getBool("isPreferencesSetTest"), true);
        EXPECT_TRUE(platform().preferences().getString("classesConfigTest1").value_or("").contains("Custom"));
        if (disk) {
            // Writing through the link kept it a symlink, and the data reached the real file on
            // the emptied disk.
            EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link stays a link";
            EXPECT_EQ(Preferences(real).getBool("isPreferencesSetTest"), true);
        }
        // The store and the class list are both reset so the next case starts from the same state.
        platform().setPreferences(previous);
        classes->instruments->clear();
    }
}

TEST_F(SettingsDialogTest, RestoreThenCancel_KeepsTheRestoredValuesInMemoryAndStoresNothing)
{
    // Values that differ from the defaults: track height 6, which shows as 'Extreme', and the
    // Logic import setting '2'.
    notifier->trackHeight = 6;
    notifier->importSettingsLogic = StoredChoice<LogicImportAudio>::fromText("2");
    SettingsDialog *dialog = open();
    auto *module = content(dialog)->findChild<QWidget *>(QStringLiteral("globalsContainer"));
    // Tab 1 is Module, which holds the globals container.
    content(dialog)->findChild<QTabWidget *>()->setCurrentIndex(1);
    EXPECT_EQ(module->findChild<QComboBox *>(QStringLiteral("Track height"))->currentText(), "Extreme");

    clickShownButton(module, QStringLiteral("Restore to default"));
    auto *alert = openDialogNamed("restoreSettingsAlert");
    ASSERT_NE(alert, nullptr);
    clickShownButton(alert, QStringLiteral("Restore"));
    ASSERT_TRUE(waitUntil([&] { return openDialogNamed("restoreSettingsAlert") == nullptr; }));
    QCoreApplication::processEvents();

    // Found again because the restore redraws the tab's contents.
    module = content(dialog)->findChild<QWidget *>(QStringLiteral("globalsContainer"));
    EXPECT_EQ(content(dialog)->findChild<QTabWidget *>()->currentIndex(), 1) << "the refresh keeps the tab";
    // Restore set track height to Medium and the preset name to Default, and left the Logic import
    // setting at '2'.
    EXPECT_EQ(module->findChild<QComboBox *>(QStringLiteral("Track height"))->currentText(), "Medium");
    EXPECT_EQ(notifier->presetName, "Default");
    EXPECT_EQ(notifier->importSettingsLogic.text(), "2");
    clickShownButton(content(dialog), QStringLiteral("Cancel"));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    // After Cancel the restored values stay in memory (track height 3, and as many classes as
    // templates), while neither key reaches the store.
    EXPECT_EQ(notifier->trackHeight, 3);
    EXPECT_EQ(classes->instruments->size(), classes->templateInstruments.size());
    EXPECT_FALSE(preferences.store().contains("trackHeight"));
    EXPECT_FALSE(preferences.store().contains("presetName"));
}

TEST_F(SettingsDialogTest, Presets_RoundTripThroughTheDialog)
{
    classes->addTemplateInstruments();
    notifier->colorCodeSettings = StoredChoice<ProToolsColorStyle>::fromText("Default");
    SettingsDialog *dialog = open();
    // The first word of the preset button's text is the preset name, Default at first.
    EXPECT_EQ(content(dialog)->findChild<QToolButton *>(QStringLiteral("presetMenuButton"))->text().section(' ', 0, 0),
              "Default");

    const QString path = folder.file(QStringLiteral("Mix B.cadro"));
    // The fake save dialog answers with this path.
    dialogs->savedFiles = {path};
    clickShownButton(content(dialog), QStringLiteral("Save preset"));
    ASSERT_TRUE(waitUntil([&] {
        auto *label = content(dialog)->findChild<QToolButton *>(QStringLiteral("presetMenuButton"));
        return label && label->text().startsWith(QStringLiteral("Mix B"));
    }));
    // dialogs->opened records each save and open request. This first one proposed an empty file
    // name because no preset was named yet.
    ASSERT_EQ(dialogs->opened.size(), 1);
    EXPECT_EQ(dialogs->opened[0].fileName, "") << "no preset name yet";
    EXPECT_TRUE(QFile::exists(path));

    // The settings change after the save, so opening the preset has values to bring back.
    notifier->colorCodeSettings = StoredChoice<ProToolsColorStyle>::fromText("None");
    classes->instruments->clear();
    dialogs->pickedFiles = {{path}};
    auto *menu = content(dialog)->findChild<QMenu *>(QStringLiteral("presetMenu"));
    QStringList items;
    for (QAction *action : menu->actions())
        items << action->text() + (action->isEnabled() ? "" : " (heading)");
    // The first action is a disabled heading, so actions[1] is Open file and actions[2] is Save
    // preset as. The next test uses the same indexes.
    EXPECT_EQ(items, (QStringList{"Setting presets (heading)", "Open file", "Save preset as"}));
    menu->actions()[1]->trigger();
    // The wait ends once the preset's classes are back, and then its colour style shows in the
    // combo box.
    ASSERT_TRUE(waitUntil([&] { return !classes->instruments->empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier->colorCodeSettings.text(), "Default");
    EXPECT_EQ(classes->instruments->size(), classes->templateInstruments.size());
    EXPECT_EQ(content(dialog)->findChild<QComboBox *>(QStringLiteral("Color style"))->currentText(), "Default");
    EXPECT_TRUE(content(dialog)->findChild<QToolButton *>(QStringLiteral("presetMenuButton"))->text().startsWith("Mix B"));

    // The third request, after the first save and the open, is this save, and it proposes the
    // current name Mix B.
    dialogs->savedFiles = {folder.file(QStringLiteral("Mix C"))};
    clickShownButton(content(dialog), QStringLiteral("Save preset"));
    ASSERT_TRUE(waitUntil([&] { return dialogs->opened.size() == 3; }));
    EXPECT_EQ(dialogs->opened[2].fileName, "Mix B") << "Save preset proposes the current name";
}

TEST_F(SettingsDialogTest, Presets_AFailedSaveOrOpenKeepsTheNameAndTellsWhyInTheDialog)
{
    classes->addTemplateInstruments();
    // Every failing case must leave this preset name in place.
    notifier->presetName = QStringLiteral("Mix A");
    SettingsDialog *dialog = open();
    // Under a plain file no folder can be made, not even by root.
    QFile blocker(folder.file(QStringLiteral("not a folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The target path of both saves that must fail; at the end it must still not exist.
    const QString unwritable = folder.file(QStringLiteral("not a folder/Mix B.cadro"));
    // A preset saved before, on a disk that has filled up since.
    FullDisk disk(folder);
    const QString onFullDisk = disk.file(QStringLiteral("Mix A.cadro"));
    dialogs->savedFiles = {onFullDisk};
    clickShownButton(content(dialog), QStringLiteral("Save preset"));
    // The save is done once the fake has used up its path and the file exists.
    ASSERT_TRUE(waitUntil([&] { return dialogs->savedFiles.isEmpty() && QFile::exists(onFullDisk); }));
    QCoreApplication::processEvents();
    const QByteArray saved = fileBytes(onFullDisk);
    ASSERT_FALSE(saved.isEmpty());
    disk.fill();
    // A changed clipStart makes a failed open show if it still applied the preset's clipStart.
    notifier->clipStart = 123.5;

    struct Case
    {
        const char *what;
        std::function<void()> act;
        const char *title;
    };
    // Three saves that fail and two opens that fail. One open reads a file that does not exist.
    // The other reads a preset whose classes are bad but which also carries clipStart and colour
    // style values, and those must not be applied.
    const std::vector<Case> cases = {
        {"Save preset", [&] {
             dialogs->savedFiles = {unwritable};
             clickShownButton(content(dialog), QStringLiteral("Save preset"));
         }, "Preset not saved"},
        {"Save preset as", [&] {
             dialogs->savedFiles = {unwritable};
             content(dialog)->findChild<QMenu *>(QStringLiteral("presetMenu"))->actions()[2]->trigger();
         }, "Preset not saved"},
        {"Save preset over one on a full disk", [&] {
             dialogs->savedFiles = {onFullDisk};
             clickShownButton(content(dialog), QStringLiteral("Save preset"));
         }, "Preset not saved"},
        {"Open file", [&] {
             dialogs->pickedFiles = {{folder.file(QStringLiteral("gone.cadro"))}};
             content(dialog)->findChild<QMenu *>(QStringLiteral("presetMenu"))->actions()[1]->trigger();
         }, "Preset not opened"},
        {"Open file of a preset whose classes are bad", [&] {
             const QString bad = folder.file(QStringLiteral("Bad.cadro"));
             QFile file(bad);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(R"({"clipStart":1.5,"colorCodeSettings":"None","instrument_classes":[{"id":"X","color":"red"}]})");
             file.close();
             dialogs->pickedFiles = {{bad}};
             content(dialog)->findChild<QMenu *>(QStringLiteral("presetMenu"))->actions()[1]->trigger();
         }, "Preset not opened"},
    };
    // A snapshot taken after setting up, so each case is measured against the state before any of
    // them ran.
    const double clipStart = notifier->clipStart;
    const QString colorStyle = notifier->colorCodeSettings.text();
    const size_t classCount = classes->instruments->size();
    for (const Case &c : cases) {
        c.act();
        QDialog *alert = nullptr;
        // Each failure opens a presetFailure alert whose text begins 'Could not' and whose title
        // names the kind of failure.
        ASSERT_TRUE(waitUntil([&] { return (alert = openDialogNamed("presetFailure")); })) << c.what;
        EXPECT_TRUE(alert->findChild<QLabel *>(QStringLiteral("alertText"))->text().startsWith(QStringLiteral("Could not")))
            << c.what;
        // At least two labels: the title and the text.
        EXPECT_TRUE(alert->findChildren<QLabel *>().size() >= 2);
        QStringList texts;
        for (QLabel *label : alert->findChildren<QLabel *>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QString::fromLatin1(c.title))) << c.what << ": " << texts.join(" | ").toStdString();
        clickShownButton(alert, QStringLiteral("Close"));
        ASSERT_TRUE(waitUntil([&] { return !openDialogNamed("presetFailure"); })) << c.what;
        // The name stays Mix A, in the notifier and on the button alike.
        EXPECT_EQ(notifier->presetName, QStringLiteral("Mix A")) << c.what;
        EXPECT_TRUE(content(dialog)->findChild<QToolButton *>(QStringLiteral("presetMenuButton"))->text().startsWith("Mix A"))
            << c.what;
    }
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_TRUE(fileBytes(onFullDisk) == saved) << "the preset saved before was changed";
    EXPECT_EQ(notifier->clipStart, clipStart) << "a preset that did not open changed the settings";
    EXPECT_EQ(notifier->colorCodeSettings.text(), colorStyle);
    EXPECT_EQ(classes->instruments->size(), classCount);
    EXPECT_FALSE(closed) << "the settings dialog stays open";
}

TEST_F(SettingsDialogTest, CategoryName_ANameAnotherCategoryHasIsRefusedWithAnAlertAndTheFieldShowsTheKeptName)
{
    classes->addInstrument(std::make_shared<InstrumentClass>("Drums", 0xFF000000, nullptr));
    classes->addInstrument(std::make_shared<InstrumentClass>("Bass", 0xFF000000, nullptr));
    SettingsDialog *dialog = open();
    // QList::value gives null rather than crashing when there is no second field.
    QLineEdit *bass = content(dialog)->findChildren<QLineEdit *>(QStringLiteral("categoryName")).value(1);
    ASSERT_NE(bass, nullptr);
    ASSERT_EQ(bass->text(), "Bass");
    bass->setFocus();
    bass->selectAll();
    // Typed key by key. 'd', 'dr', 'dru' and 'drum' are free and each is taken at once, while
    // 'drums' clashes with Drums even though the case differs.
    QTest::keyClicks(bass, QStringLiteral("drums"));

    QDialog *alert = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (alert = openDialogNamed("duplicateAlert")); }));
    EXPECT_EQ(alert->findChild<QLabel *>(QStringLiteral("alertText"))->text(), "\u201Cdrums\u201D is already in use");
    // The category keeps the last name that was free, 'drum'.
    EXPECT_EQ(classes->instruments->at(1)->getName(), "drum") << "the last name that was free";
    clickShownButton(alert, QStringLiteral("Close"));
    // Once the alert closes, the field shows the kept name.
    ASSERT_TRUE(waitUntil([&] { return bass->text() == QLatin1String("drum"); })) << bass->text().toStdString();
    EXPECT_EQ(classes->instruments->at(0)->getName(), "Drums");
}

TEST_F(SettingsDialogTest, CmdZInAFieldOfTheDialog_UndoesTheFieldNotTheTrackList)
{
    // A Qt-based hot key manager, so the key presses below go through the app's shortcut handling.
    platform().setHotKeyManager(std::make_shared<QtHotKeyManager>());
    classes->addInstrument(std::make_shared<InstrumentClass>("Drums", 0xFF000000, nullptr));
    // The track list of the window below, with a rename it could undo.
    auto track = std::make_shared<Instrument>("Kick.wav", "Kick", 0xFF3366AA, Json::object(), QStringLiteral("drums"),
                                              makeFile(QStringLiteral("/stems/Kick.wav")));
    notifier->tracks->push_back(track);
    // A track list screen on the current route. The wait lasts until its state has a Cmd+Z
    // binding, so the shortcut could reach the list if the field did not take the key.
    auto *list = new WaveForms(container, navigatorKey().current());
    list->setGeometry(0, 0, 900, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    list->open();
    ASSERT_TRUE(waitUntil([&] { return list->state() && list->state()->hotKeys().cmdZ.has_value(); }));
    // One rename in the history, which the key press below must not undo.
    list->state()->rename().edit(track, QStringLiteral("Kick 1"));
    ASSERT_EQ(notifier->history.size(), 1u);

    SettingsDialog *dialog = open();
    QLineEdit *name = content(dialog)->findChild<QLineEdit *>(QStringLiteral("categoryName"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    ASSERT_TRUE(waitUntil([&] { return name->hasFocus(); }));
    // Moves the cursor to the end without selecting, so 'X' is added to 'Drums'.
    name->end(false);
    QTest::keyClicks(name, QStringLiteral("X"));
    ASSERT_EQ(name->text(), "DrumsX");

    // As the user types it: to the window, whose focus is the field.
    QTest::keyClick(window.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->text(), "Drums") << "the field's own undo";
    EXPECT_EQ(track->name, "Kick 1") << "the list's rename stays";
    EXPECT_EQ(notifier->history.size(), 1u);

    // Cmd+Shift+S of the list opens no second settings dialog over this one.
    QTest::keyClick(window.windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    // Only the settings dialog is open.
    EXPECT_EQ(navigatorKey().openDialogs().size(), 1);
    delete list;
}

TEST_F(SettingsDialogTest, Options_GearsOpenTheDialogsOfTheRunningDaw)
{
    auto &utilities = container.read(utilityStatesProvider);
    // With Logic alone, the strip silence dialog shows minimunTimeField and the colour style list
    // has four entries. With Both, it shows stripDurationField and the list has three.
    for (RunningDaws daw : {RunningDaws::Both, RunningDaws::Logic}) {
        utilities.runningDaw = daw;
        SettingsDialog *dialog = open();
        auto *strip = content(dialog)->findChild<SettingsCheckbox *>(QStringLiteral("Strip Silence"));
        ASSERT_NE(strip, nullptr);
        strip->findChild<QToolButton *>(QStringLiteral("settingsGear"))->click();
        QDialog *stripDialog = openDialogNamed("stripSilenceDialog");
        ASSERT_NE(stripDialog, nullptr);
        const bool logic = daw == RunningDaws::Logic;
        EXPECT_NE(stripDialog->findChild<QLabel *>() , nullptr);
        EXPECT_NE(stripDialog->findChild<QLineEdit *>(logic ? QStringLiteral("minimunTimeField")
                                                            : QStringLiteral("stripDurationField")),
                  nullptr)
            << runningDawsKey(daw).toStdString();
        auto *color = content(dialog)->findChild<QComboBox *>(QStringLiteral("Color style"));
        EXPECT_EQ(color->count(), logic ? 4 : 3) << runningDawsKey(daw).toStdString();
        // A click at (5, 5) dismisses the options dialog, as the wait shows.
        QTest::mouseClick(stripDialog, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(waitUntil([&] { return openDialogNamed("stripSilenceDialog") == nullptr; }));
        clickShownButton(content(dialog), QStringLiteral("Cancel"));
        ASSERT_TRUE(waitUntil([&] { return closed; }));
    }
}

TEST_F(SettingsDialogTest, Reorder_DraggingARowsHandleMovesItsCategory)
{
    for (const char *id : {"A", "B", "C"})
        classes->instruments->push_back(std::make_shared<InstrumentClass>(id, 0xFF000000, std::make_shared<InstrumentTypeList>()));
    SettingsDialog *dialog = open();
    auto ids = [&] {
        QStringList out;
        for (const auto &c : *classes->instruments)
            out << c->id;
        return out;
    };
    // Presses a row's handle at (4, 4), checks the row is restyled while it is held, then moves to
    // the target and releases there. The target is given in table coordinates and mapped into the
    // handle's.
    auto drag = [&](int row, auto target) {
        auto *table = content(dialog)->findChild<CategoryTable *>();
        const QList<QWidget *> rows = table->findChildren<QWidget *>(QStringLiteral("categoryRow"));
        // Waits until the last row has a height, so that the targets read from the row geometry
        // are real.
        ASSERT_TRUE(waitUntil([&] { return rows.back()->height() > 0; }));
        QWidget *handle = table->findChildren<QWidget *>(QStringLiteral("dragHandle"))[row];
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_NE(rows[row]->styleSheet(), QString()) << "drawn on the head's background while dragged";
        const QPoint drop = handle->mapFrom(table, target(rows));
        QTest::mouseMove(handle, drop);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, drop);
        QCoreApplication::processEvents();
    };
    // Down past the last row's middle: to the end.
    drag(0, [](const QList<QWidget *> &rows) { return QPoint(4, rows[2]->geometry().bottom() - 1); });
    // A, B, C with A dropped below C's middle gives B, C, A.
    EXPECT_EQ(ids(), (QStringList{"B", "C", "A"}));
    // Up above the first row's middle.
    drag(1, [](const QList<QWidget *> &rows) { return QPoint(4, rows[0]->geometry().top() + 1); });
    // B, C, A with C (row 1) dropped above B's middle gives C, B, A.
    EXPECT_EQ(ids(), (QStringList{"C", "B", "A"}));
    // Dropped on itself: nothing moves.
    drag(1, [](const QList<QWidget *> &rows) { return rows[1]->geometry().center(); });
    EXPECT_EQ(ids(), (QStringList{"C", "B", "A"}));
}

TEST_F(SettingsDialogTest, CategoryRow_SwatchFollowsTheColourStyleAndTheRunningDaw)
{
    // One class with the colour 0xFFFF0000.
    classes->instruments->push_back(std::make_shared<InstrumentClass>("Drums", 0xFFFF0000, std::make_shared<InstrumentTypeList>()));
    auto &utilities = container.read(utilityStatesProvider);
    struct Case
    {
        RunningDaws runningDaw;
        const char *style;
        const char *styleLogic;
        Argb shown;
    };
    // ProTools and Both follow the Pro Tools style and Logic follows the Logic style. 'Color
    // palette' shows the class's own colour, 'Default' and the Auto styles show 0xFF102E52, and
    // 'None' shows black. Example: with Logic running, Pro Tools 'None' and Logic 'Color palette'
    // give 0xFFFF0000.
    const Case cases[] = {
        {RunningDaws::ProTools, "Color palette", "Default", 0xFFFF0000}, {RunningDaws::ProTools, "Default", "Color palette", 0xFF102E52},
        {RunningDaws::ProTools, "None", "Color palette", 0xFF000000},    {RunningDaws::Both, "None", "Color palette", 0xFF000000},
        {RunningDaws::Logic, "None", "Color palette", 0xFFFF0000},       {RunningDaws::Logic, "Color palette", "Default", 0xFF102E52},
        {RunningDaws::Logic, "None", "Auto (24)", 0xFF102E52},           {RunningDaws::Logic, "None", "Auto (96)", 0xFF102E52},
    };
    for (const Case &c : cases) {
        utilities.runningDaw = c.runningDaw;
        notifier->colorCodeSettings = StoredChoice<ProToolsColorStyle>::fromText(c.style);
        notifier->colorCodeSettingsLogic = StoredChoice<LogicColorStyle>::fromText(c.styleLogic);
        // A new row for each case; the unique_ptr deletes it before the next one.
        std::unique_ptr<QWidget> row(instrumentCategory(container, 0, [] {}, &window));
        const auto *cell = row->findChild<QToolButton *>(QStringLiteral("colorCell"));
        // The swatch colour is read from the cell's 'color' property.
        EXPECT_EQ(cell->property("color").value<QColor>().rgba(), c.shown) << runningDawsKey(c.runningDaw).toStdString() << " " << c.style;
    }
}

TEST_F(SettingsDialogTest, CategoryRow_OnePickerOpenOfTheChosenDawAndAPickRecolours)
{
    for (const char *id : {"Drums", "Bass"})
        classes->instruments->push_back(std::make_shared<InstrumentClass>(id, 0xFF102E52, std::make_shared<InstrumentTypeList>()));
    // Bass gets one type, so its cell reads '1 instrument' while Drums reads '0 instruments'.
    classes->instruments->at(1)->types->push_back(std::make_shared<InstrumentType>("bass", "bass"));
    // A track whose colour must follow a pick.
    notifier->tracks->push_back(std::make_shared<Instrument>("Kick.wav", "Kick", 0xFF808080, Json::object(), "drums",
                                                             makeFile("/stems/Kick.wav")));
    auto &utilities = container.read(utilityStatesProvider);
    // Both DAWs are running and Logic is the chosen one, so the first picker to open must be the
    // Logic one.
    utilities.runningDaw = RunningDaws::Both;
    utilities.currentDaw = Daw::Logic;
    notifier->colorCodeSettings = StoredChoice<ProToolsColorStyle>::fromText("None");
    SettingsDialog *dialog = open();
    // Looked up on each call, because rows change as they open, close and are deleted.
    auto rows = [&] { return content(dialog)->findChildren<QWidget *>(QStringLiteral("categoryRow")); };
    // The rows are drawn again within the click: read at once, each row stands where its resize
    // starts, while a turn of the event loop on a loaded machine could carry it most of the way.
    auto clickColor = [&](int row) { rows()[row]->findChild<QToolButton *>(QStringLiteral("colorCell"))->click(); };
    EXPECT_EQ(rows()[0]->findChild<QToolButton *>(QStringLiteral("instrumentsCell"))->text().section("  ", 0, 0),
              "0 instruments");
    EXPECT_EQ(rows()[1]->findChild<QToolButton *>(QStringLiteral("instrumentsCell"))->text().section("  ", 0, 0),
              "1 instrument");

    // Opening row 0 marks its class as expanded and shows 96 swatches and no None button.
    clickColor(0);
    EXPECT_TRUE(classes->instruments->at(0)->isExpanded);
    ASSERT_NE(rows()[0]->findChild<InstrumentColorPickerLogic *>(), nullptr) << "the picker of the chosen DAW";
    EXPECT_EQ(rows()[0]->findChildren<QToolButton *>(QStringLiteral("paletteSwatch")).size(), 96);
    EXPECT_EQ(rows()[0]->findChild<CadroTextButton *>(QStringLiteral("None")), nullptr);
    // Read right after the click, while the row is still growing; it reaches 173 later.
    EXPECT_LT(rows()[0]->height(), 120) << "the row opens over time, from where it stood";
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows()[0]->height() == 173; }, 5000)) << rows()[0]->height();
    // Opening row 1 closes row 0, so only one picker is open at a time. Right after the click the
    // closing row is still over 100 high and still has its 96 swatches.
    clickColor(1);
    EXPECT_GT(rows()[0]->height(), 100) << "the closing row still shows its palette a while";
    EXPECT_EQ(rows()[0]->findChildren<QToolButton *>(QStringLiteral("paletteSwatch")).size(), 96);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows()[0]->height() == 53 && rows()[1]->height() == 173; }, 5000));
    EXPECT_FALSE(classes->instruments->at(0)->isExpanded);
    EXPECT_TRUE(classes->instruments->at(1)->isExpanded);
    // A second click on the open row closes it.
    clickColor(1);
    EXPECT_FALSE(classes->instruments->at(1)->isExpanded);

    // With Pro Tools chosen, the other picker opens, with Default and None buttons and 69 swatches
    // of 15x15.
    utilities.currentDaw = Daw::ProTools;
    clickColor(0);
    auto *picker = rows()[0]->findChild<InstrumentColorPicker *>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows()[0]->height() == 173; }, 5000));
    EXPECT_EQ(picker->findChild<CadroTextButton *>(QStringLiteral("Default"))->variant(), CadroTextButtonVariant::primary);
    EXPECT_EQ(picker->findChild<CadroTextButton *>(QStringLiteral("None"))->variant(), CadroTextButtonVariant::secondary);
    const QList<QToolButton *> swatches = picker->findChildren<QToolButton *>(QStringLiteral("paletteSwatch"));
    ASSERT_EQ(swatches.size(), 69);
    EXPECT_EQ(swatches[0]->size(), QSize(15, 15));
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/settings_category_picker.png"));
    // Swatch 13 is 0xFF33BE2E, and picking it recolours both the class and the track.
    swatches[13]->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(classes->instruments->at(0)->color, 0xFF33BE2Eu);
    EXPECT_EQ(notifier->tracks->at(0)->color, 0xFF33BE2Eu);
    // The cell still shows black because the Pro Tools style is None, whatever colour the class
    // has.
    EXPECT_EQ(rows()[0]->findChild<QToolButton *>(QStringLiteral("colorCell"))->property("color").value<QColor>().rgba(),
              0xFF000000u) << "the swatch still follows the style";
    // A pick also closes the picker, which shrinks back to 53.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows()[0]->height() == 53; }, 5000)) << rows()[0]->height();

    // The name field edits the id; the delete menu removes the row and its picker.
    auto *name = rows()[1]->findChild<QLineEdit *>(QStringLiteral("categoryName"));
    // 'Low' replaces the selection, and the class id changes as the keys arrive.
    name->selectAll();
    QTest::keyClicks(name, "Low");
    EXPECT_EQ(classes->instruments->at(1)->id, "Low");
    clickColor(1);
    // The delete menu is found inside the opened row, and its first action removes the category.
    auto *menu = rows()[1]->findChild<QMenu *>(QStringLiteral("deleteCategoryMenu"));
    menu->actions().front()->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(classes->instruments->size(), 1u);
    EXPECT_EQ(rows().size(), 1);
    // The picker that remains, row 0's, is closed at height 0.
    EXPECT_EQ(content(dialog)->findChild<InstrumentColorPicker *>()->height(), 0);
}

TEST_F(SettingsDialogTest, Checkboxes_WriteTheSwitchesAndRefresh)
{
    SettingsDialog *dialog = open();
    auto *line = content(dialog)->findChild<SettingsCheckbox *>(QStringLiteral("Stereo-to-mono"));
    // The switch starts on, and one click writes false to the notifier.
    line->checkbox()->click();
    EXPECT_FALSE(notifier->isStereoMonoActive);
    QCoreApplication::processEvents();
    // Found again because the dialog redraws after the write.
    line = content(dialog)->findChild<SettingsCheckbox *>(QStringLiteral("Stereo-to-mono"));
    EXPECT_FALSE(line->checkbox()->value());
}

// The whole indicator, border and tick included, lies inside the box and the box inside its row.
TEST_F(SettingsDialogTest, Checkboxes_DrawnWholeInsideTheirRows)
{
    SettingsDialog *dialog = open();
    QCoreApplication::processEvents();
    for (const char *name : {"Strip Silence", "Stereo-to-mono"}) {
        SCOPED_TRACE(name);
        auto *line = content(dialog)->findChild<SettingsCheckbox *>(QString::fromLatin1(name));
        ASSERT_NE(line, nullptr);
        CadroCheckbox *box = line->checkbox();
        ASSERT_TRUE(box->isVisible());
        QStyleOptionButton option;
        option.initFrom(box);
        // The style's indicator rectangle for this box, computed from the same option as a paint
        // would use.
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        EXPECT_EQ(indicator.size(), QSize(16, 16)) << "the tick and its border, whole";
        EXPECT_TRUE(box->rect().contains(indicator))
            << "indicator " << indicator.x() << "," << indicator.y() << " " << indicator.width() << "x" << indicator.height()
            << " in a box of " << box->width() << "x" << box->height();
        EXPECT_TRUE(line->rect().contains(box->geometry()));
        // The label beside it keeps its whole text.
        QLabel *label = nullptr;
        for (QLabel *candidate : line->findChildren<QLabel *>())
            if (candidate->text() == QLatin1String(name))
                label = candidate;
        ASSERT_NE(label, nullptr);
        // The label's preferred width fits within its actual width, so its text is not cut.
        EXPECT_LE(label->sizeHint().width(), label->width());
    }
}

TEST_F(SettingsDialogTest, StripSilence_ReturnTakesTheFieldCancelAfterRestoreAndSaveStoresOnlyItsDaw)
{
    // stripTreshold and minimunTime are set, and stripDuration is left as the notifier has it.
    notifier->stripTreshold = -50;
    notifier->minimunTime = 3;
    SettingsDialog *dialog = open();
    content(dialog)->findChild<SettingsCheckbox *>(QStringLiteral("Strip Silence"))
        ->findChild<QToolButton *>(QStringLiteral("settingsGear"))
        ->click();
    QDialog *strip = openDialogNamed("stripSilenceDialog");
    ASSERT_NE(strip, nullptr);
    auto *duration = strip->findChild<QLineEdit *>(QStringLiteral("stripDurationField"));
    auto *start = strip->findChild<QLineEdit *>(QStringLiteral("clipStartField"));
    EXPECT_EQ(duration->text(), "4000");

    start->setText(QStringLiteral("12"));
    // Return with letters takes nothing and leaves the text. No redraw happens, so the start field
    // keeps the 12 typed into it.
    duration->setText(QStringLiteral("letters"));
    QTest::keyClick(duration, Qt::Key_Return);
    EXPECT_EQ(duration->text(), "letters") << "bad text stays until the next redraw";
    EXPECT_EQ(start->text(), "12");
    duration->setText(QStringLiteral("5000"));
    // Losing the focus takes nothing; only Return does.
    duration->clearFocus();
    EXPECT_EQ(notifier->stripDuration, 4000) << "leaving the field takes nothing";
    duration->setText(QStringLiteral("1200"));
    // Return with 1200 takes the value. The redraw that follows resets the start field to 336,
    // dropping the 12.
    QTest::keyClick(duration, Qt::Key_Return);
    EXPECT_EQ(notifier->stripDuration, 1200);
    EXPECT_EQ(start->text(), "336") << "the redraw drops text typed elsewhere";

    // Slider value 2000 sets the threshold to -48, and its field shows the same number.
    strip->findChild<QSlider *>(QStringLiteral("stripTresholdSlider"))->setValue(2000);
    EXPECT_EQ(notifier->stripTreshold, -48);
    EXPECT_EQ(strip->findChild<QLineEdit *>(QStringLiteral("stripTresholdField"))->text(), "-48");

    // Restore shows -96. Cancel then puts back the values from when the dialog opened, -50 and
    // 4000, including the 1200 that Return had taken.
    clickShownButton(strip, QStringLiteral("Restore to default"));
    EXPECT_EQ(notifier->stripTreshold, -96);
    clickShownButton(strip, QStringLiteral("Cancel"));
    ASSERT_TRUE(waitUntil([&] { return openDialogNamed("stripSilenceDialog") == nullptr; }));
    EXPECT_EQ(notifier->stripTreshold, -50);
    EXPECT_EQ(notifier->stripDuration, 4000);

    // The switch is toggled in the settings dialog and never confirmed there.
    content(dialog)->findChild<SettingsCheckbox *>(QStringLiteral("Strip Silence"))->checkbox()->click();
    content(dialog)->findChild<SettingsCheckbox *>(QStringLiteral("Strip Silence"))
        ->findChild<QToolButton *>(QStringLiteral("settingsGear"))
        ->click();
    strip = openDialogNamed("stripSilenceDialog");
    ASSERT_NE(strip, nullptr);
    // Save of the options stores the switch as toggled and the threshold -50. It leaves out
    // minimunTime, whose field this DAW's dialog does not show.
    clickShownButton(strip, QStringLiteral("Save"));
    ASSERT_TRUE(waitUntil([&] { return openDialogNamed("stripSilenceDialog") == nullptr; }));
    EXPECT_EQ(preferences.store().getBool("isStripSilenceActive"), false) << "the switch as toggled, unconfirmed";
    EXPECT_EQ(preferences.store().getDouble("stripTreshold"), -50);
    EXPECT_FALSE(preferences.store().contains("minimunTime"));
}

TEST_F(SettingsDialogTest, StereoMono_ShowsTheLiveRowsRestoresAndSaves)
{
    SettingsDialog *dialog = open();
    content(dialog)->findChild<SettingsCheckbox *>(QStringLiteral("Stereo-to-mono"))
        ->findChild<QToolButton *>(QStringLiteral("settingsGear"))
        ->click();
    QDialog *stereo = openDialogNamed("stereoMonoDialog");
    ASSERT_NE(stereo, nullptr);
    QStringList shown;
    // The rows are found by object name, stereoMonoRow0 to stereoMonoRow2.
    for (int row = 0; row < 3; ++row)
        shown << stereo->findChild<QComboBox *>(QStringLiteral("stereoMonoRow%1").arg(row))->currentText();
    EXPECT_EQ(shown, (QStringList{"Convert to Mono", "Convert to Mono, Left Channel", "Convert to Mono, Right Channel"}));

    clickShownButton(stereo, QStringLiteral("Restore to default"));
    QCoreApplication::processEvents();
    // Restore changes row 1 in the dialog only.
    EXPECT_EQ(stereo->findChild<QComboBox *>(QStringLiteral("stereoMonoRow1"))->currentText(), "No Conversion");
    clickShownButton(stereo, QStringLiteral("Cancel"));
    ASSERT_TRUE(waitUntil([&] { return openDialogNamed("stereoMonoDialog") == nullptr; }));
    // After Cancel, the live value of row 1 is still '1'.
    EXPECT_EQ(notifier->stereoMono[1]["value"], "1") << "Cancel keeps the live rows";
    EXPECT_FALSE(preferences.store().contains("stereoMono"));

    content(dialog)->findChild<SettingsCheckbox *>(QStringLiteral("Stereo-to-mono"))
        ->findChild<QToolButton *>(QStringLiteral("settingsGear"))
        ->click();
    stereo = openDialogNamed("stereoMonoDialog");
    clickShownButton(stereo, QStringLiteral("Save"));
    ASSERT_TRUE(waitUntil([&] { return openDialogNamed("stereoMonoDialog") == nullptr; }));
    // The stored key holds the three rows as a JSON array.
    const Json stored = parseJson(preferences.store().getString("stereoMono").value_or("null"));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2]["value"], "1");
}

// The gears' dialogs store their own values on Save: a store that fails says why over the
// dialog, which stays open until a Save that stores.
TEST_F(SettingsDialogTest, OptionDialogs_AStoreThatFailsSaysWhyAndTheDialogStaysOpen)
{
    SettingsDialog *dialog = open();
    for (const auto &[checkbox, name] : {std::pair{"Strip Silence", "stripSilenceDialog"}, std::pair{"Stereo-to-mono", "stereoMonoDialog"}}) {
        SCOPED_TRACE(name);
        // Each options dialog is saved first against a store that cannot be written, then again
        // against the previous store.
        const auto previous = platform().setPreferences(std::make_shared<Preferences>(unwritableStorePath(folder)));
        content(dialog)->findChild<SettingsCheckbox *>(QString::fromLatin1(checkbox))
            ->findChild<QToolButton *>(QStringLiteral("settingsGear"))
            ->click();
        QDialog *options = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (options = openDialogNamed(name)); }));
        clickShownButton(options, QStringLiteral("Save"));
        QDialog *alert = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (alert = openDialogNamed("settingsNotSaved")); }));
        EXPECT_TRUE(alert->findChild<QLabel *>(QStringLiteral("alertText"))->text().startsWith(QStringLiteral("The settings could not be written to ")));
        clickShownButton(alert, QStringLiteral("Close"));
        ASSERT_TRUE(waitUntil([&] { return !openDialogNamed("settingsNotSaved"); }));
        // The same options dialog is still open after the alert closes.
        EXPECT_EQ(openDialogNamed(name), options) << "the dialog stays open";

        platform().setPreferences(previous);
        clickShownButton(options, QStringLiteral("Save"));
        ASSERT_TRUE(waitUntil([&] { return !openDialogNamed(name); }));
    }
    // Both dialogs' values reached the test's store on their second Save.
    EXPECT_TRUE(preferences.store().contains("stripTreshold"));
    EXPECT_TRUE(preferences.store().contains("stereoMono"));
}

// The custom instruments editor stores the keywords as it saves and closes: a store that fails
// says why over the settings dialog, once for one Save, and the stored keywords are left alone.
TEST_F(SettingsDialogTest, CustomInstruments_AStoreThatFailsSaysWhyOnceOverTheDialog)
{
    SettingsDialog *dialog = open();
    // The instruments cell of the added category opens the editor.
    clickButton(content(dialog), QStringLiteral("+ Add category"));
    ASSERT_TRUE(waitUntil([&] { return content(dialog)->findChild<QAbstractButton *>(QStringLiteral("instrumentsCell")); }));
    content(dialog)->findChild<QAbstractButton *>(QStringLiteral("instrumentsCell"))->click();
    QDialog *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = openDialogNamed("customInstrumentsDialog")); }));
    // Tab 1 is Custom, where addNew adds custom keywords.
    editor->findChild<QTabWidget *>()->setCurrentIndex(1);
    // Two custom keywords, then Save: each is a save of its own.
    for (int i = 0; i < 2; ++i)
        editor->findChild<QAbstractButton *>(QStringLiteral("addNew"))->click();
    // The store is swapped after the edits and just before Save, so only the save itself fails.
    const auto previous = platform().setPreferences(std::make_shared<Preferences>(unwritableStorePath(folder)));
    clickButton(editor, QStringLiteral("Save"));
    ASSERT_TRUE(waitUntil([&] { return !openDialogNamed("customInstrumentsDialog"); })) << "the editor closes as it saves";
    QDialog *alert = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (alert = openDialogNamed("settingsNotSaved")); }));
    // A second alert would follow the first at once.
    letAppTimePass(std::chrono::milliseconds(100));
    // Exactly one settingsNotSaved alert among the open dialogs.
    int alerts = 0;
    for (QDialog *open : navigatorKey().openDialogs())
        alerts += open->objectName() == QStringLiteral("settingsNotSaved");
    EXPECT_EQ(alerts, 1);
    const QString said = alert->findChild<QLabel *>(QStringLiteral("alertText"))->text();
    // The message names a path under not-a-folder in the temp folder.
    EXPECT_TRUE(said.startsWith(QStringLiteral("The custom instruments were not saved: ") + folder.file("not-a-folder")))
        << said.toStdString();
    clickButton(alert, QStringLiteral("Close"));
    ASSERT_TRUE(waitUntil([&] { return !openDialogNamed("settingsNotSaved"); }));
    EXPECT_EQ(openDialogNamed("settingsDialog"), dialog) << "the settings stay open";
    platform().setPreferences(previous);
    // Nothing reached the test's own store under the types' key either.
    EXPECT_FALSE(preferences.store().contains(QString::fromLatin1(InstrumentTypeNotifier::storageKey)));
}

// Stored categories Cadro cannot read: the dialog shows the templates and says where the stored
// text is kept; Confirm stores the categories shown, and the text stays there.
TEST_F(SettingsDialogTest, UnreadableStoredCategories_AreToldAndKeptThroughConfirm)
{
    // A stored categories text that the reader cannot parse.
    const QString stored = QStringLiteral(R"([{"id": "My Drums", "name": "My Drums", "color": 4281942037, "route": "", "types": [{"id": "Ki)");
    Preferences &store = preferences.store();
    store.setString(QStringLiteral("classesConfigTest1"), stored);
    // run waits for the preferences to load before the dialog opens.
    run(loadImportPreferences(container));
    window.resize(771, 823);
    stack->resize(window.size());

    SettingsDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    auto *notice = content(dialog)->findChild<QLabel *>(QStringLiteral("storedTextNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("Your stored categories could not be read, so the template categories are shown. "
                                             "Cadro keeps the stored text in its settings file, %1, under "
                                             "\u201CclassesConfigTest1.unreadable\u201D.")
                                  .arg(store.filePath()));
    // One name field for each template category.
    EXPECT_EQ(content(dialog)->findChildren<QLineEdit *>(QStringLiteral("categoryName")).size(), classes->templateInstruments.size());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // Deferred deletes run first, so widgets waiting to be deleted are not part of the render
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(unreadableParts(*dialog), QStringList{});
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/settings_unreadable_categories.png"));

    clickShownButton(content(dialog), QStringLiteral("+ Add category"));
    // Confirm stores the shown templates plus the added Custom category, and the unreadable text
    // stays under its own key.
    clickShownButton(content(dialog), QStringLiteral("Confirm"));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    const QString now = store.getString(QStringLiteral("classesConfigTest1")).value_or(QString());
    EXPECT_TRUE(now.contains(QStringLiteral("\"Percussion\"")) && now.contains(QStringLiteral("\"Custom\""))) << now.toStdString();
    EXPECT_EQ(store.getString(QStringLiteral("classesConfigTest1.unreadable")), stored);

    // Stored now: the next opening has nothing to say.
    dialog = open();
    // Once the categories are stored, the next opening shows no notice.
    EXPECT_EQ(content(dialog)->findChild<QLabel *>(QStringLiteral("storedTextNotice")), nullptr);
    clickShownButton(content(dialog), QStringLiteral("Cancel"));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
}

// The dialog over the import workspace, each tab readable; the pictures stay in the build folder
// (settings_dialog.png, settings_module.png for the second tab, settings_strip_silence.png).
TEST_F(SettingsDialogTest, RendersOverTheImportWorkspace)
{
    // Home's services answer at once: ProTools is reported as running, and the other calls return
    // without doing anything.
    container.read(homeServicesProvider) = HomeServices{
        [](AppContainer &) -> QCoro::Task<std::optional<RunningDaws>> { co_return RunningDaws::ProTools; },
        [](ScreenContext, AppContainer &) -> QCoro::Task<> { co_return; },
        []() -> QCoro::Task<> { co_return; },
        []() -> QCoro::Task<CompanionPortHolder> { co_return CompanionPortHolder::companion; },
    };
    // A fake process runner with one default result for every process.
    auto processes = std::make_shared<FakeProcessRunner>();
    processes->setDefaultResult({0, {}, {}});
    platform().setProcessRunner(processes);
    givenNoCompanionPrograms();
    setTimeScale(0.001);
    window.resize(1100, 823);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, appColor);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    stack->resize(window.size());
    // Home is pushed on the navigator and loads the classes; the wait ends once they are there.
    navigatorKey().push(new Home(false, container), QStringLiteral("/home"));
    ASSERT_TRUE(waitUntil([&] { return !classes->instruments->empty(); }));

    SettingsDialog *dialog = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(unreadableParts(*dialog), QStringList{});
    EXPECT_EQ(mismatchedControls(*dialog), QStringList{});
    EXPECT_TRUE(shownTexts(*dialog).contains(QStringLiteral("Confirm"))) << shownTexts(*dialog).join(", ").toStdString();
    const QImage image = window.grab().toImage();
    EXPECT_FALSE(image.isNull());
    image.save(QStringLiteral(CADRO_BUILD_DIR "/settings_dialog.png"));
    content(dialog)->findChild<QTabWidget *>()->setCurrentIndex(1);
    EXPECT_EQ(unreadableParts(*dialog), QStringList{});
    EXPECT_EQ(mismatchedControls(*dialog), QStringList{});
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/settings_module.png"));
    content(dialog)->findChild<SettingsCheckbox *>(QStringLiteral("Strip Silence"))
        ->findChild<QToolButton *>(QStringLiteral("settingsGear"))
        ->click();
    // Each open dialog is checked, the settings dialog and the strip silence one alike.
    for (QDialog *shown : navigatorKey().openDialogs()) {
        EXPECT_EQ(unreadableParts(*shown), QStringList{}) << shown->objectName().toStdString();
        EXPECT_EQ(mismatchedControls(*shown), QStringList{}) << shown->objectName().toStdString();
    }
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/settings_strip_silence.png"));
}

// The Module tab's right column stands beside the left one where the page has room for both,
// and under it, lined up with it, where it has not: nothing is cut either way.
TEST_F(SettingsDialogTest, ModuleTab_TheRightColumnGoesUnderTheLeftWhereBothDoNotFit)
{
    run(loadImportPreferences(container));
    // Finds a combo box by name inside the section widget of that name.
    const auto boxNamed = [](QWidget *in, const char *section, const char *name) {
        return in->findChild<QWidget *>(QLatin1String(section))->findChild<QComboBox *>(QLatin1String(name));
    };
    // At 600 the right column must sit under the left one, and at 1100 beside it.
    for (const int width : {600, 1100}) {
        SCOPED_TRACE(width);
        window.resize(width, 823);
        stack->resize(window.size());
        SettingsDialog *dialog = open();
        ASSERT_NE(dialog, nullptr);
        content(dialog)->findChild<QTabWidget *>()->setCurrentIndex(1);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(unreadableParts(*dialog), QStringList{});
        const QWidget *importAudio = boxNamed(dialog, "Pro Tools section", "Import audio");
        const QWidget *clipRenaming = boxNamed(dialog, "Pro Tools section", "Clip renaming");
        const QWidget *trackHeight = boxNamed(dialog, "Pro Tools section", "Track height");
        // Under the left column, Track height is lower than Clip renaming and starts at Import
        // audio's x.
        if (width == 600) {
            EXPECT_GT(trackHeight->y(), clipRenaming->y()) << "under the left column";
            EXPECT_EQ(trackHeight->x(), importAudio->x()) << "lined up with it";
        } else {
            EXPECT_EQ(trackHeight->y(), importAudio->y()) << "beside the left column";
            EXPECT_GT(trackHeight->x(), importAudio->x() + importAudio->width());
        }
        window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/settings_module_%1.png").arg(width));
        clickShownButton(content(dialog), QStringLiteral("Cancel"));
        ASSERT_TRUE(waitUntil([&] { return closed; }));
    }
}

// The options dialogs are as tall as their rows and buttons: no empty band between the two.
TEST_F(SettingsDialogTest, OptionDialogs_NoEmptyBandBetweenTheRowsAndTheButtons)
{
    window.resize(771, 823);
    stack->resize(window.size());
    const struct
    {
        const char *gear, *dialog, *rows;
    } dialogs[] = {{"Strip Silence", "stripSilenceDialog", "stripSilenceRows"}, {"Stereo-to-mono", "stereoMonoDialog", "stereoMonoRows"}};
    for (const auto &each : dialogs) {
        SCOPED_TRACE(each.dialog);
        SettingsDialog *dialog = open();
        content(dialog)->findChild<SettingsCheckbox *>(QLatin1String(each.gear))->findChild<QToolButton *>(QStringLiteral("settingsGear"))->click();
        QDialog *options = openDialogNamed(each.dialog);
        ASSERT_NE(options, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QWidget *rows = options->findChild<QWidget *>(QLatin1String(each.rows));
        const QWidget *cancel = options->findChild<QWidget *>(QStringLiteral("Cancel"));
        // The gap runs from the rows' bottom edge to the Cancel button's top, both in the dialog's
        // coordinates; less than 40 passes.
        const int gap = cancel->mapTo(options, QPoint()).y() - rows->mapTo(options, rows->rect().bottomLeft()).y();
        EXPECT_LT(gap, 40);
        EXPECT_EQ(unreadableParts(*options), QStringList{});
        clickShownButton(options, QStringLiteral("Cancel"));
        ASSERT_TRUE(waitUntil([&] { return !openDialogNamed(each.dialog); }));
        clickShownButton(content(dialog), QStringLiteral("Cancel"));
        ASSERT_TRUE(waitUntil([&] { return closed; }));
    }
}
