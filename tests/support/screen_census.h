#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace cadro::test {

/**
 * The widget classes the sources under `folder` declare (headers and .cpp files alike, those of
 * anonymous namespaces too): every class whose base is a Qt widget class or another class found
 * there. A base the scan cannot place (a Qt class it does not know as a widget or as none) is
 * put in `unknownBases` as "Class: Base", so that a new kind of base is decided rather than missed.
 */
QSet<QString> widgetClassesIn(const QString &folder, QStringList *unknownBases = nullptr);

/** The class a widget was made as, without its namespaces ("StereoMonoDialog"); its C++ type, not its meta-object's. */
QString widgetClassOf(const QWidget &widget);

/**
 * Goes over every screen the app shows as it stands: records the classes of the widgets in
 * sight (the app's window, its dialogs and the menus and windows opened from it) and runs the
 * picture checks over each of them.
 */
class ScreenCensus
{
public:
    /** The classes of every widget in sight now, each window and its shown children. */
    void record();
    /**
     * What the picture checks find on `window` and every visible menu or window beside it,
     * one line per fault, prefixed by the window's name where it is not `window` itself; and
     * what the control checks find on each dialog open in `window`.
     */
    QStringList check(const QWidget &window) const;

    const QSet<QString> &seen() const { return _seen; }

private:
    QSet<QString> _seen;
};

/**
 * `window` as the user sees it, with the menus and windows open over it drawn in their places;
 * saved to `file` (a PNG).
 */
void savePicture(const QWidget &window, const QString &file);

} // namespace cadro::test
