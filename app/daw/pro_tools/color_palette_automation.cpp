/*
 * Colours the selected Pro Tools tracks through the Color Palette window, either with one cell or
 * with the None button. Both paths go through _clickInPalette. It opens the palette, waits 100 ms,
 * runs a script built around a CompanionCurl issued under the companion request limit, and closes
 * the palette. The cell script first tries a UI-scripting click on the table cell and falls back
 * to a companion click at screen coordinates. The None script always clicks through the companion.
 */
#include "daw/pro_tools/color_palette_automation.h"

#include "core/async.h"
#include "core/in_flight_limit.h"
#include "core/logging.h"
#include "daw/pro_tools/pro_tools_ui_script.h"
#include "daw/pro_tools/pro_tools_windows.h"
#include "daw/services/companion_handshake.h"
#include "daw/services/local_server_repository.h"
#include "platform/apple_script.h"

#include <chrono>

namespace cadro {

using namespace std::chrono_literals;

namespace {

// Text that is not a whole number, such as "" or "3a", gives 1, so a bad part still clicks the
// first row or column.
int cellNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 1;
}

const QString clickPath = QStringLiteral("/click_at");

// The companion clicks at (xExpression, yExpression), both AppleScript expressions.
QString companionClick(const CompanionCurl &curl, const QString &xExpression, const QString &yExpression)
{
    // The query is put together inside AppleScript. The fixed address ending in "?x=" is joined to
    // the evaluated x expression, then "&y=" and the evaluated y expression.
    const QString address = companionServerAddress() + clickPath + QStringLiteral("?x=");
    return curl.line(clickPath, QStringLiteral("(%1 & (%2) & \"&y=\" & (%3))").arg(appleScriptString(address), xExpression, yExpression));
}

QString cellScript(const CompanionCurl &curl, int row, int column)
{
    // The palette's cells are 23 by 17 points, the first one 20 by 65 points from its corner.
    const int xOffset = 20 + 23 * (column - 1);
    // For example, row 2 and column 3 give an x offset of 20 + 23 × 2 = 66 and a y offset of 65 +
    // 17 × 1 = 82. These are added to the palette window's position.
    const int yOffset = 65 + 17 * (row - 1);
    // The palette is opened through the Window menu only when no window by that name exists. The
    // companion click runs only if clicking the table cell raises an error.
    const QString body = QStringLiteral("\t\tif not (exists window \"Color Palette\") then\n\t\t\tclick ")
                         + proToolsMenuItem(QStringLiteral("Window"), QStringLiteral("Color Palette"))
                         + QStringLiteral("\n\t\tend if\n"
                                          "\t\tdelay 0.1\n"
                                          "\t\ttry\n"
                                          "\t\t\tclick UI element %1 of row %2 of table \"Color Palette View\" of window \"Color Palette\"\n"
                                          "\t\ton error\n"
                                          "\t\t\tset {paletteX, paletteY} to position of window \"Color Palette\"\n"
                                          "\t\t\t%3\n"
                                          "\t\tend try\n")
                               .arg(column)
                               .arg(row)
                               .arg(companionClick(curl, QStringLiteral("paletteX + %1").arg(xOffset),
                                                   QStringLiteral("paletteY + %1").arg(yOffset)));
    return proToolsUiScript(body, true);
}

QString noneButtonScript(const CompanionCurl &curl)
{
    // Clicks 40 points in from the top-right corner of every window whose title contains "Color
    // Palette", using one companion click per window.
    const QString body = QStringLiteral("\t\trepeat with paletteWindow in (every window whose title contains \"Color Palette\")\n"
                                        "\t\t\tset {windowX, windowY} to position of paletteWindow\n"
                                        "\t\t\tset {windowWidth, windowHeight} to size of paletteWindow\n"
                                        "\t\t\t%1\n"
                                        "\t\tend repeat\n")
                             .arg(companionClick(curl, QStringLiteral("windowX + windowWidth - 40"), QStringLiteral("windowY + 40")));
    return proToolsUiScript(body);
}

// A cell is clicked once; "None" once for each palette window, and there is one but for a moment.
constexpr int noneClicks = 4;

// Both palette scripts may click through the companion, with passes asked for just before.
QCoro::Task<> runColorScript(std::function<QString(const CompanionCurl &)> script, int clicks)
{
    // turn stays alive until the script has run, so the request slot covers both issuing the
    // passes and the clicks.
    const auto turn = co_await companionRequestLimit().acquire();
    const CompanionCurl curl = co_await CompanionCurl::issue({{clickPath, clicks}});
    const ScriptResult result = co_await AppleScriptRunner().run(script(curl));
    // A failed script is only logged and does not throw, so _clickInPalette goes on to close the
    // palette as usual.
    if (!result.succeeded())
        qCWarning(lcRepositories).noquote() << "AppleScript error: " + result.log;
}

} // namespace

QCoro::Task<> ColorPaletteAutomation::applyColor(QString color)
{
    // Only this exact, case-sensitive text picks the None button.
    if (color == QLatin1String("None")) {
        co_await setColorToNone();
        co_return;
    }
    const QStringList parts = color.split(QLatin1Char('_'));
    // A text with no underscore or with several, such as "2_3_4", splits into a count other than
    // two and colours nothing.
    if (parts.size() == 2)
        co_await colorTracks(parts[0], parts[1]);
}

QCoro::Task<> ColorPaletteAutomation::colorTracks(QString row, QString column)
{
    co_await _clickInPalette([row, column](const CompanionCurl &curl) { return cellScript(curl, cellNumber(row), cellNumber(column)); }, 1,
                             QStringLiteral("Error applying color: "));
}

QCoro::Task<> ColorPaletteAutomation::setColorToNone()
{
    co_await _clickInPalette(noneButtonScript, noneClicks, QStringLiteral("Error setting color to none: "));
}

QCoro::Task<> ColorPaletteAutomation::_clickInPalette(std::function<QString(const CompanionCurl &)> script, int clicks, QString errorPrefix)
{
    bool failed = false;
    try {
        co_await openColorPalette();
        co_await delay(100ms);
        co_await runColorScript(std::move(script), clicks);
        co_await closeProToolsColorPalette();
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << errorPrefix + what(error);
        failed = true;
    }
    // The close after a failure sits outside the catch block because C++ does not allow co_await
    // inside a handler.
    if (failed) {
        try {
            co_await closeProToolsColorPalette();
        } catch (const std::exception &error) {
            qCWarning(lcRepositories).noquote() << errorPrefix + what(error);
        }
    }
}

} // namespace cadro
