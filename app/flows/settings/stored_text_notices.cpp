/*
 * Builds the sentences a settings dialog shows when stored settings could not be read. Each
 * function looks up set-aside texts, either by key in the unreadable-texts store or in the
 * instrument type notifier. It gathers what was lost and the keys under which the raw text is
 * kept, and returns one paragraph, or nothing when no key was found. keptIn ends each paragraph
 * with the settings file path and the quoted keys.
 */
#include "flows/settings/stored_text_notices.h"

#include "core/string_functions.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/export_settings_storage.h"
#include "state/import_preferences.h"
#include "state/providers.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace cadro {

namespace {

// The categories' preference key is built once, so each lookup reuses the same QString.
const QString classesKey = QString::fromLatin1(importClassesKey);

/** The settings the import dialogs save besides the categories, by the names the dialogs show. */
const std::vector<std::pair<QString, QString>> &importSettingNames()
{
    // The first of each pair is the key looked up in the unreadable store, and the second is the
    // name quoted in the notice. The order here is the order in which the names are listed.
    static const std::vector<std::pair<QString, QString>> names{
        {QStringLiteral("isStripSilenceActive"), QStringLiteral("Strip Silence")},
        {QStringLiteral("isStereoMonoActive"), QStringLiteral("Stereo-to-mono")},
        {QStringLiteral("trackHeight"), QStringLiteral("Track height")},
        {QStringLiteral("stripTreshold"), QStringLiteral("Strip threshold")},
        {QStringLiteral("stripDuration"), QStringLiteral("Min strip duration")},
        {QStringLiteral("clipStart"), QStringLiteral("Clip start pad")},
        {QStringLiteral("clipEnd"), QStringLiteral("Clip end pad")},
        {QStringLiteral("stripTresholdLogic"), QStringLiteral("Threshold (Logic Pro)")},
        {QStringLiteral("minimunTime"), QStringLiteral("Minimum time (Logic Pro)")},
        {QStringLiteral("preAttack"), QStringLiteral("Pre attack (Logic Pro)")},
        {QStringLiteral("postRelease"), QStringLiteral("Post release (Logic Pro)")},
        {QStringLiteral("stereoMono"), QStringLiteral("Stereo-mono conversion settings")},
    };
    return names;
}

QString quoted(const QString &text)
{
    // Wraps the text in curly double quotes.
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

/** Where the stored texts are kept: the settings file and the keys in it. */
QString keptIn(const QStringList &keys, const QString &what)
{
    QStringList shown;
    for (const QString &key : keys)
        shown << quoted(key);
    // The file path is read from the preferences object on every call, and listedInWords joins the
    // quoted keys into one phrase.
    return QStringLiteral("Cadro keeps %1 in its settings file, %2, under %3.")
        .arg(what, platform().preferences().filePath(), listedInWords(shown));
}

} // namespace

std::optional<QString> importSettingsNotice(AppContainer &container)
{
    const UnreadableTexts &unreadable = container.read(unreadableTextsProvider);
    QStringList said;
    QStringList keys;
    // The categories' sentence comes first, and their aside key leads the key list, ahead of the
    // settings' keys.
    if (const SetAsideText *classes = unreadable.find(classesKey)) {
        said << QStringLiteral("Your stored categories could not be read, so the template categories are shown.");
        keys << classes->asideKey;
    }
    QStringList settings;
    for (const auto &[key, name] : importSettingNames()) {
        if (const SetAsideText *text = unreadable.find(key)) {
            settings << quoted(name);
            keys << text->asideKey;
        }
    }
    // One unreadable setting takes the singular sentence, and several take the plural one with
    // their names joined in words; none adds no sentence.
    if (settings.size() == 1)
        said << QStringLiteral("Your stored setting %1 could not be read, so its default is shown.").arg(settings.front());
    else if (!settings.isEmpty())
        said << QStringLiteral("Your stored settings %1 could not be read, so their defaults are shown.").arg(listedInWords(settings));
    // Every text found adds a key, so an empty key list means nothing was unreadable.
    if (keys.isEmpty())
        return std::nullopt;
    // The sentence saying where the texts are kept always comes last, singular or plural by the
    // number of keys. Example: unreadable categories plus one setting give two keys and "the
    // stored texts".
    said << keptIn(keys, keys.size() == 1 ? QStringLiteral("the stored text") : QStringLiteral("the stored texts"));
    return said.join(QLatin1Char(' '));
}

std::optional<QString> exportCategoriesNotice(AppContainer &container)
{
    const SetAsideText *text = container.read(unreadableTextsProvider).find(QString::fromLatin1(exportCategoriesKey));
    if (!text)
        return std::nullopt;
    return QStringLiteral("Your stored export categories could not be read, so none are shown. ")
           + keptIn({text->asideKey}, QStringLiteral("the stored text"));
}

std::optional<QString> customInstrumentsNotice(const InstrumentTypeNotifier &types)
{
    // When the whole store was set aside, only that sentence is returned, and the count of single
    // unreadable entries is not reported.
    if (const auto &text = types.setAside())
        return QStringLiteral("Your stored custom instruments could not be read, so only the built-in instruments are shown. ")
               + keptIn({text->asideKey}, QStringLiteral("the stored text"));
    const int unread = types.unreadableCount();
    if (unread == 0)
        return std::nullopt;
    // Single unreadable entries are pointed to under the notifier's own storage key, not under an
    // aside key.
    const QString key = QString::fromLatin1(InstrumentTypeNotifier::storageKey);
    if (unread == 1)
        return QStringLiteral("1 of your stored custom instruments could not be read and is not shown. ")
               + keptIn({key}, QStringLiteral("it as it was stored"));
    // Example: unread 3 gives "3 of your stored custom instruments could not be read and are not
    // shown." followed by the sentence saying where they are kept.
    return QStringLiteral("%1 of your stored custom instruments could not be read and are not shown. ").arg(unread)
           + keptIn({key}, QStringLiteral("them as they were stored"));
}

} // namespace cadro
