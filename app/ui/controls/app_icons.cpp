/*
 * Turns each AppIcon value into the path of an SVG among the application's Qt resources and loads
 * it as a QIcon. fileOf maps the enum to a base name. appIconPath calls ensureUiResources and
 * wraps the name as ":/cadro/icons/<name>.svg". appIcon builds the icon from that path.
 */
#include "ui/controls/app_icons.h"

#include "ui/controls/ui_resources.h"

namespace cadro {

namespace {

const char *fileOf(AppIcon icon)
{
    // Names don't always match the enumerators: account is "person" and exportFiles is "export",
    // so AppIcon::exportFiles → ":/cadro/icons/export.svg".
    switch (icon) {
    case AppIcon::account: return "person";
    case AppIcon::alertCircle: return "alert-circle";
    case AppIcon::arrowLeft: return "arrow-left";
    case AppIcon::arrowRight: return "arrow-right";
    case AppIcon::arrowUp: return "arrow-up";
    case AppIcon::book: return "book";
    case AppIcon::bug: return "bug";
    case AppIcon::bulb: return "bulb";
    case AppIcon::check: return "check";
    case AppIcon::checkCircle: return "check-circle";
    case AppIcon::chevronDown: return "chevron-down";
    case AppIcon::chevronRight: return "chevron-right";
    case AppIcon::chevronUp: return "chevron-up";
    case AppIcon::circle: return "circle";
    case AppIcon::close: return "close";
    case AppIcon::dragIndicator: return "drag-indicator";
    case AppIcon::exportFiles: return "export";
    case AppIcon::folder: return "folder";
    case AppIcon::import: return "import";
    case AppIcon::info: return "info";
    case AppIcon::logout: return "logout";
    case AppIcon::moreHorizontal: return "more-horizontal";
    case AppIcon::moreVertical: return "more-vertical";
    case AppIcon::newSession: return "new-session";
    case AppIcon::pencil: return "pencil";
    case AppIcon::play: return "play";
    case AppIcon::plus: return "plus";
    case AppIcon::print: return "print";
    case AppIcon::refresh: return "refresh";
    case AppIcon::search: return "search";
    case AppIcon::settings: return "settings";
    case AppIcon::star: return "star";
    case AppIcon::starFilled: return "star-filled";
    case AppIcon::trash: return "trash";
    case AppIcon::undo: return "undo";
    case AppIcon::warning: return "warning";
    }
    // Reached only for a value outside the listed enumerators, such as a cast integer, which falls
    // back to the info icon.
    return "info";
}

} // namespace

QString appIconPath(AppIcon icon)
{
    // Runs on each lookup, so both appIcon and any direct caller of this path get the call before
    // loading.
    ensureUiResources();
    // QLatin1String fits here because all the base names are plain ASCII.
    return QStringLiteral(":/cadro/icons/%1.svg").arg(QLatin1String(fileOf(icon)));
}

QIcon appIcon(AppIcon icon)
{
    return QIcon(appIconPath(icon));
}

} // namespace cadro
