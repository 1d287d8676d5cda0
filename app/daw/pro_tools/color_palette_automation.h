#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace cadro {

class CompanionCurl;

/**
 * Colours the selected Pro Tools tracks by clicking its Color Palette window: UI scripting
 * clicks the cell, and where the palette's table cannot be addressed the companion clicks the
 * cell's place on the screen.
 *
 * Failures: none reaches the caller. A failed step is logged, the palette is closed all the
 * same, and the tracks keep the colour they had; colouring is never worth failing the work
 * around it.
 */
class ColorPaletteAutomation
{
public:
    /** "None", or a palette cell "row_column" (1-based; a part that is no number is 1); any other text colours nothing. */
    QCoro::Task<> applyColor(QString color);
    QCoro::Task<> colorTracks(QString row, QString column);
    /** The companion clicks the palette's "None" button. */
    QCoro::Task<> setColorToNone();

private:
    /**
     * Opens the palette, waits for it, runs the click script (made with passes for `clicks`
     * companion clicks), closes it; after a failed step only closes it.
     */
    static QCoro::Task<> _clickInPalette(std::function<QString(const CompanionCurl &)> script, int clicks, QString errorPrefix);
};

} // namespace cadro
