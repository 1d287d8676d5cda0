// The track menu of the list's rows: keeping file names, renaming, moving to a category, deleting.

#include "ui/import/wave_forms_state.h"

#include "core/async.h"
#include "state/providers.h"
#include "ui/controls/ui_resources.h"
#include "ui/import/batch_rename.h"
#include "ui/shell/navigator.h"

#include <QCoro/QCoroSignal>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace cadro {

namespace {

QMenu *buildTrackMenu(const std::vector<TrackMenuEntry> &entries, QWidget *parent)
{
    ensureUiResources();
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("trackMenu"));
    menu->setStyleSheet(QStringLiteral("QMenu { background: #212429; color: white; border: 1px solid rgba(255,255,255,0.12); }"
                                       "QMenu::item { min-height: 30px; padding: 0 18px 0 10px; }"
                                       "QMenu::icon { padding-left: 10px; }"
                                       "QMenu::item:selected { background: rgba(255,255,255,0.08); }"));
    auto addEntry = [](QMenu *into, const TrackMenuEntry &entry) {
        QAction *action = entry.icon.isEmpty() ? into->addAction(entry.label) : into->addAction(QIcon(entry.icon), entry.label);
        QObject::connect(action, &QAction::triggered, into, [onTap = entry.onTap] { onTap(); });
    };
    for (const TrackMenuEntry &entry : entries) {
        if (entry.onTap) {
            addEntry(menu, entry);
            continue;
        }
        QMenu *submenu = menu->addMenu(QIcon(entry.icon), entry.label);
        submenu->setObjectName(entry.label);
        submenu->setStyleSheet(menu->styleSheet());
        for (const TrackMenuEntry &item : entry.submenu)
            addEntry(submenu, item);
    }
    return menu;
}

} // namespace

QCoro::Task<> WaveFormsState::_moveTo(InstrumentRef track)
{
    auto *list = qobject_cast<QWidget *>(parent());
    QWidget *window = list ? list->window() : navigatorKey().host();
    QMenu *menu = buildTrackMenu(trackMenuEntries(track), window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPoint at(qRound(menuX), qRound(menuY));
    menu->popup(window ? window->mapToGlobal(at) : at);
    co_await qCoro(menu, &QMenu::aboutToHide);
}

std::vector<TrackMenuEntry> WaveFormsState::trackMenuEntries(const InstrumentRef &track)
{
    const InstrumentList &list = *instruments().tracks;
    const auto m = std::count_if(list.begin(), list.end(), [](const InstrumentRef &t) { return t->isSelected; });
    QPointer<WaveFormsState> self(this);
    std::vector<TrackMenuEntry> entries;
    entries.push_back({m < 2 ? QStringLiteral("Keep original name") : QStringLiteral("Keep original names"),
                       QStringLiteral(":/cadro/icons/undo.svg"),
                       [self, track] {
                           if (self)
                               detach(self->keepFileNames(track));
                       },
                       {}});
    if (m <= 1) {
        entries.push_back({QStringLiteral("Rename"), QStringLiteral(":/cadro/icons/pencil.svg"),
                           [self, track] {
                               if (self)
                                   self->renameFromMenu(track);
                           },
                           {}});
    } else {
        entries.push_back({QStringLiteral("Batch rename"), QStringLiteral(":/cadro/icons/pencil.svg"),
                           [self] {
                               if (self)
                                   detach(self->batchRenameTracks());
                           },
                           {}});
    }
    TrackMenuEntry change{QStringLiteral("Change category"), QStringLiteral(":/cadro/icons/arrow-up.svg"), {}, {}};
    for (const auto &target : *instrumentClasses().instruments) {
        change.submenu.push_back({target->getName(), {},
                                  [self, track, target] {
                                      if (self)
                                          self->moveTracksTo(track, target);
                                  },
                                  {}});
    }
    entries.push_back(std::move(change));
    entries.push_back({m < 2 ? QStringLiteral("Delete track") : QStringLiteral("Delete tracks"),
                       QStringLiteral(":/cadro/icons/trash.svg"),
                       [self, track] {
                           if (self)
                               self->deleteTracks(track);
                       },
                       {}});
    return entries;
}

void WaveFormsState::moveTracksTo(const InstrumentRef &track, const InstrumentClassRef &target)
{
    InstrumentNotifier &notifier = instruments();
    track->isSelected = true;
    // The class as the user sees it, also in the recognised type, so the row's label finds it.
    const QString name = target->getName();
    const InstrumentList before = *notifier.tracks;
    for (const auto &moved : before) {
        if (!moved->isSelected)
            continue;
        notifier.history.push_back(InstrumentNotifier::moveHistoryEntry(*moved, moved->type, moved->color));
        moved->type = name;
        moved->instrumentType = name;
        moved->color = target->color;
        notifier.updateInstrument(moved);
    }
    QStringList names;
    for (const auto &c : *instrumentClasses().instruments)
        names << c->getName();
    notifier.sortInstrumentsByListOfStrings(names);
    for (const auto &t : before)
        t->isSelected = false;
    for (const auto &t : *notifier.tracks)
        t->isSelected = false;
    redraw();
}

void WaveFormsState::deleteTracks(const InstrumentRef &track)
{
    InstrumentNotifier &notifier = instruments();
    const InstrumentList before = *notifier.tracks;
    if (std::none_of(before.begin(), before.end(), [](const InstrumentRef &t) { return t->isSelected; }))
        track->isSelected = true;
    QStringList paths;
    for (const auto &t : before) {
        if (t->isSelected && t->file)
            paths << t->file->path;
    }
    // Both notify; the list may drop this state meanwhile, which goes only later.
    notifier.removeSelectedInstruments();
    fileNotifier().removeFilesByPath(paths);
    redraw();
}

QCoro::Task<> WaveFormsState::batchRenameTracks()
{
    QPointer<WaveFormsState> self(this);
    co_await batchRename(qobject_cast<QWidget *>(parent()), _ref);
    if (self)
        redraw();
}

} // namespace cadro
