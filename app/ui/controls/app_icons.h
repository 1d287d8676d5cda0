#pragma once

#include <QIcon>
#include <QString>

namespace cadro {

/**
 * The app's own icons: one set, drawn on a 16-point grid with one stroke (1.3, round ends,
 * white at 85 %), so no screen mixes in a desktop theme's or a font's pictures.
 */
enum class AppIcon {
    account,
    alertCircle,
    arrowLeft,
    arrowRight,
    arrowUp,
    book,
    bug,
    bulb,
    check,
    checkCircle,
    chevronDown,
    chevronRight,
    chevronUp,
    circle,
    close,
    dragIndicator,
    /** An arrow out of a tray: the export workspace. */
    exportFiles,
    folder,
    /** An arrow into a tray: the import workspace, and what comes into it. */
    import,
    info,
    logout,
    moreHorizontal,
    moreVertical,
    newSession,
    pencil,
    play,
    plus,
    print,
    refresh,
    search,
    settings,
    star,
    starFilled,
    trash,
    undo,
    warning,
};

/** The resource path of `icon`, for style sheets (`image: url(...)`). */
QString appIconPath(AppIcon icon);
QIcon appIcon(AppIcon icon);

} // namespace cadro
