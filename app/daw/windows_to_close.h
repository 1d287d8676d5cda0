#pragma once

#include "core/daw.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <map>

namespace cadro {

/**
 * The dialogs a DAW may raise while a session or project opens that block any further
 * automation, each with the script that dismisses it, and the probes that find them.
 */
class WindowsToClose
{
public:
    WindowsToClose();

    /**
     * Per DAW, in order, one entry per dialog: "name" (its title, or its description for
     * Logic Pro) and "script" (the AppleScript that dismisses it).
     */
    std::map<Daw, QList<QMap<QString, QString>>> windows;

    /**
     * The titles of Pro Tools' windows, or the description of Logic Pro's open dialog ("" when
     * there is none, so a list of one empty text). An empty list when the script fails.
     */
    QCoro::Task<QStringList> getOpenedWindows(Daw daw) const;

    /** Whether Pro Tools shows a window whose title contains "Edit: "; false on any failure. */
    QCoro::Task<bool> checkProToolsReady() const;
};

} // namespace cadro
