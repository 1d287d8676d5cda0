#pragma once

#include "core/change_notifier.h"
#include "core/export/print_model.h"

#include <QCoro/QCoroTask>

#include <QString>

namespace cadro {

class AppContainer;

/**
 * The prints table's flows over the export model's live prints: the two groups and their
 * fold flags, selection (with Shift ranges inside one group), mode and type, rename, favourite
 * and delete, and the stored favourite prints each of those rewrites. A notification of this
 * object means "redraw the table"; editing a print is the table's to open.
 */
class PrintsTableState : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit PrintsTableState(AppContainer &container, QObject *parent = nullptr);

    const PrintList &prints() const;
    PrintList favorites() const;
    PrintList customs() const;

    /** Shown checked when every print is selected (never for an empty list). */
    bool allSelected() const;
    void toggleSelectAll();
    /** A plain click toggles the print; with Shift, selects the range from its group's first selected print. */
    void clickRow(const PrintRef &print, bool shift);
    /** Flips Solo/Mute; the print ends up grouped either way. */
    void toggleMode(const PrintRef &print);
    /** Flips grouped/individual, for a Solo print only. */
    void toggleType(const PrintRef &print);
    /**
     * Sets the name and rewrites the stored favourites without waiting. This one and the two below
     * signal saveFailed when the store does not take the favourites.
     */
    void rename(const PrintRef &print, const QString &name);
    QCoro::Task<> toggleFavorite(PrintRef print);
    QCoro::Task<> deletePrint(PrintRef print);
    /** Asks for the add/edit print dialog on the print, while it is in the list. */
    void edit(const PrintRef &print);
    void toggleGroup(bool favoritesGroup);

    bool favoritesExpanded = true;
    bool customExpanded = true;

    /** "1 folder", "3 folders", "1 track", "2 tracks": what the print's selected tracks are. */
    static QString contentText(const PrintModel &print);
    /** Some track of the print is selected (else the row shows the warning). */
    static bool hasSelectedTrack(const PrintModel &print);
    /** The menu offers the favourite entry only when a category of the print is selected. */
    static bool offersFavorite(const PrintModel &print);

signals:
    /** The add/edit print dialog is wanted for the print at `index` of the model's list. */
    void editWanted(int index);
    /** The favourites could not be stored; `message` says so in the user's words. */
    void saveFailed(const QString &message);

private:
    /** Stores the favourites; a failure is signalled, not thrown. */
    QCoro::Task<> storeFavorites();

    AppContainer &_ref;
};

} // namespace cadro
