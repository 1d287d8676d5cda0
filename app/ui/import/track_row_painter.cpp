// How a track row looks: the file's card, the track's card, their controls, the waveforms and
// the information lines.

#include "ui/import/track_row_painter.h"

#include "core/string_functions.h"
#include "state/instrument_notifier.h"
#include "ui/controls/app_colors.h"
#include "ui/import/track_row_layout.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace cadro {

namespace {

// The colour of the seek thumb line drawn across the play head.
const QColor thumbColor = QColor::fromRgba(0xFFF32121);

// The mark around a marked row's cards: white, edged in black so it shows on any track colour.
void paintMark(QPainter &p, const QRect &card, const QColor &outline)
{
    // A transparent outline means the row is not marked, and nothing is drawn. Otherwise a 1-px
    // dark line runs at the card's edge and the 2-px white line sits 2 px inside it.
    if (outline.alpha() == 0)
        return;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(blackAt(0.6), 1));
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(QPen(outline, 2));
    p.drawRoundedRect(QRectF(card).adjusted(2, 2, -2, -2), 7, 7);
}

// A small open circle; its look is ours to choose.
void paintSpinner(QPainter &p, const QPoint &centre, const QColor &colour)
{
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt measures arcs in sixteenths of a degree. The arc starts at 12 o'clock and sweeps 270°
    // clockwise, leaving a quarter open.
    p.drawArc(QRect(centre.x() - 7, centre.y() - 7, 14, 14), 90 * 16, -270 * 16);
}

// Peak per pixel column, scaled to the loudest point; `playedTo` columns in the second tone.
void paintWave(QPainter &p, const QRect &area, const std::vector<double> &samples, const QColor &tone,
               const QColor &played, int playedTo)
{
    // An empty sample list or a zero width draws nothing. All-zero samples take a loudest of 1,
    // which avoids dividing by zero and leaves a hairline in every column.
    if (samples.empty() || area.width() <= 0)
        return;
    double loudest = 0;
    for (double v : samples)
        loudest = std::max(loudest, std::abs(v));
    if (loudest <= 0)
        loudest = 1;
    // With 1000 samples over 200 px, each column covers 5 samples, so column 3 takes samples
    // 15–19. With 100 samples over 200 px, each column still takes at least one sample, so
    // neighbouring columns share one.
    const double perColumn = double(samples.size()) / area.width();
    const double middle = area.center().y() + 0.5;
    for (int x = 0; x < area.width(); ++x) {
        const size_t from = size_t(x * perColumn);
        const size_t to = std::min(samples.size(), std::max(from + 1, size_t((x + 1) * perColumn)));
        double peak = 0;
        for (size_t i = from; i < to; ++i)
            peak = std::max(peak, std::abs(samples[i]));
        // The half height is at least 0.5, so quiet columns still show. The loudest sample reaches
        // half the area's height above and below the middle.
        const double half = std::max(0.5, peak / loudest * area.height() / 2.0);
        p.setPen(QPen(x < playedTo ? played : tone, 1));
        p.drawLine(QPointF(area.x() + x + 0.5, middle - half), QPointF(area.x() + x + 0.5, middle + half));
    }
}

void paintForwardArrow(QPainter &p, const QRect &area, const QColor &colour)
{
    const QPoint c = area.center();
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(c.x() - 8, c.y(), c.x() + 8, c.y());
    p.drawLine(c.x() + 3, c.y() - 5, c.x() + 8, c.y());
    p.drawLine(c.x() + 3, c.y() + 5, c.x() + 8, c.y());
}

void paintPlayPause(QPainter &p, const QRect &area, bool playing, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const QPoint c = area.center();
    // Two bars while playing, a right-pointing triangle otherwise.
    if (playing) {
        p.drawRect(QRectF(c.x() - 5, c.y() - 6, 3.5, 12));
        p.drawRect(QRectF(c.x() + 1.5, c.y() - 6, 3.5, 12));
    } else {
        QPainterPath triangle;
        triangle.moveTo(c.x() - 4, c.y() - 7);
        triangle.lineTo(c.x() + 7, c.y());
        triangle.lineTo(c.x() - 4, c.y() + 7);
        triangle.closeSubpath();
        p.drawPath(triangle);
    }
}

void paintChevron(QPainter &p, const QRect &area, bool up, const QColor &colour)
{
    const QPoint c = area.center();
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // With `up`, the outer ends sit 3 px below the centre and the tip 3 px above it, making a ^.
    // Otherwise the signs flip and it makes a v.
    const int dy = up ? -3 : 3;
    p.drawLine(c.x() - 5, c.y() - dy, c.x(), c.y() + dy);
    p.drawLine(c.x(), c.y() + dy, c.x() + 5, c.y() - dy);
}

void paintDots(QPainter &p, const QRect &area, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const QPoint c = area.center();
    for (int dx : {-6, 0, 6})
        p.drawEllipse(QPointF(c.x() + dx, c.y()), 1.8, 1.8);
}

// An amber triangle with a black stroke and dot inside.
void paintWarning(QPainter &p, const QRect &area)
{
    const QPoint c = area.center();
    QPainterPath triangle;
    triangle.moveTo(c.x(), c.y() - 7);
    triangle.lineTo(c.x() + 8, c.y() + 6);
    triangle.lineTo(c.x() - 8, c.y() + 6);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xC1, 0x07));
    p.drawPath(triangle);
    p.setPen(QPen(Qt::black, 1.6));
    p.drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
    p.drawPoint(c.x(), c.y() + 4);
}

QFont sized(QFont font, int pixels, bool bold = false)
{
    // Sets the size in pixels. Bold is set either way, so `false` clears a bold base.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The items of one information line, left to right, as coloured runs; the category, when given,
// at the right end: its whole name where the line has room for it, else as the line holds it.
void paintInfoLine(QPainter &p, const QRect &area, const TrackInfoLine &line, const QColor &normal, const QColor &warning,
                   const QString *category = nullptr)
{
    // Each run starts where the last ended. Empty runs are skipped, so a missing item leaves no
    // gap. Two spaces follow the channels only when there are channels. Between the rate and the
    // bit depth goes the given separator, or two spaces when there is none but a bit depth is
    // present.
    p.setFont(sized(p.font(), 11));
    int x = area.x();
    auto run = [&](const QString &text, const QColor &colour) {
        if (text.isEmpty())
            return;
        p.setPen(colour);
        const int width = p.fontMetrics().horizontalAdvance(text);
        p.drawText(QRect(x, area.y(), width + 1, area.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
        x += width;
    };
    run(line.channels, normal);
    run(line.channels.isEmpty() ? QString() : QStringLiteral("  "), normal);
    run(line.sampleRate, line.sampleRateRed ? warning : normal);
    if (!line.separator.isEmpty())
        run(line.separator, normal);
    else if (!line.bitDepth.isEmpty())
        run(QStringLiteral("  "), normal);
    run(line.bitDepth, normal);
    // The category box is `max(whole, 65)` px wide, right-aligned, and fits when its left edge
    // lies at least 12 px past the last run. Example: area right 300, runs ending at 200, category
    // 80 px wide: 220 ≥ 212, so the whole name shows. If the category is 100 px wide, 200 < 212,
    // so the line's own category text is drawn in the last 65 px.
    if (category) {
        constexpr int categoryBox = 65;
        constexpr int gap = 12;
        const int whole = p.fontMetrics().horizontalAdvance(*category);
        const bool fits = area.right() - std::max(whole, categoryBox) >= x + gap;
        p.setPen(normal);
        p.drawText(fits ? QRect(area.right() - std::max(whole, categoryBox) + 1, area.y(), std::max(whole, categoryBox), area.height())
                        : QRect(area.right() - categoryBox + 1, area.y(), categoryBox, area.height()),
                   Qt::AlignVCenter | Qt::AlignRight, fits ? *category : line.category);
    }
}

} // namespace

TrackRowColors trackRowColors(const Instrument &track)
{
    TrackRowColors colors;
    const bool marked = track.isSelected;
    // A silent file card is translucent grey; a marked one is a faint white, otherwise it is
    // darkened. The track card takes the track's ARGB colour, and its text colour is chosen to
    // read on that colour.
    colors.leftFill = isSilentTrack(track) ? QColor::fromRgbF(0.62f, 0.62f, 0.62f, 0.2f) : marked ? whiteAt(0.06) : blackAt(0.2);
    colors.leftText = whiteAt(0.7);
    colors.warningText = failureTextColor;
    colors.rightFill = QColor::fromRgba(track.color);
    colors.rightText = readableTextOn(colors.rightFill);
    colors.markOutline = marked ? QColor(Qt::white) : QColor(Qt::transparent);
    return colors;
}

QFont trackFileNameFont(const QFont &base)
{
    return sized(base, 12);
}

QFont trackNameFont(const QFont &base)
{
    return sized(base, 12, true);
}

TrackRowNames trackRowNames(const QRect &rect, const Instrument &track, const QFont &base, int windowWidth)
{
    const TrackRowLayout l = layoutTrackRow(rect, track);
    TrackRowNames names;
    // The file name's width is capped at half the window minus 188: a 1000-px window caps it at
    // 312, and a negative cap gives 0. Silent tracks leave the name and its area empty, so the
    // delegate finds no name tool tip for them.
    names.fileNameArea = QRect(l.fileName.topLeft(), QSize(std::max(0, std::min(l.fileName.width(), windowWidth / 2 - 188)), l.fileName.height()));
    // Shown without what would reorder it or break its line; the file keeps its name.
    names.fileName = QFontMetrics(trackFileNameFont(base)).elidedText(cleanTrackName(track.oldName), Qt::ElideMiddle, names.fileNameArea.width());
    if (!isSilentTrack(track)) {
        names.nameArea = l.name;
        names.name = QFontMetrics(trackNameFont(base)).elidedText(cleanTrackName(track.name), Qt::ElideMiddle, l.name.width());
    }
    return names;
}

void paintTrackRow(QPainter &p, const QRect &rect, const Instrument &t, const TrackRowPaintContext &context)
{
    // Save and restore keep this row's pen, brush, font and hints from reaching the next paint.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const TrackRowLayout l = layoutTrackRow(rect, t);
    const bool silent = isSilentTrack(t);
    const bool pending = isPendingTrack(t);
    const TrackRowColors colors = trackRowColors(t);
    const QColor normal = colors.leftText;
    // The names are measured from the painter's current font with the same derived fonts used
    // below, so the elided widths match what is drawn.
    const TrackRowNames names = trackRowNames(rect, t, p.font(), context.windowWidth);

    // Left card: the file as it was imported.
    p.setPen(silent ? QPen(whiteAt(0.3), 1) : QPen(Qt::NoPen));
    p.setBrush(colors.leftFill);
    p.drawRoundedRect(QRectF(l.left).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    paintMark(p, l.left, colors.markOutline);
    paintPlayPause(p, l.play, t.isplaying, normal);
    paintChevron(p, l.expand, t.isopened, normal);
    p.setPen(normal);
    const QFont base = p.font();
    p.setFont(trackFileNameFont(base));
    p.drawText(names.fileNameArea, Qt::AlignVCenter | Qt::AlignLeft, names.fileName);

    // Right card: the track as it will be made, in its colour also while marked, its text
    // readable on that colour.
    const QColor cardFill = colors.rightFill;
    const QColor onCard = colors.rightText;
    // Silent tracks skip the arrow, the track card, the menu dots and the name, matching the view,
    // which offers them no menu or rename.
    if (!silent) {
        paintForwardArrow(p, l.arrow, whiteAt(0.5));
        p.setPen(isOthersTrack(t) ? QPen(QColor::fromRgbF(1, 0, 0, 0.3f), 1.5) : QPen(Qt::NoPen));
        p.setBrush(cardFill);
        p.drawRoundedRect(QRectF(l.right).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
        paintMark(p, l.right, colors.markOutline);
        if (isOthersTrack(t))
            paintWarning(p, l.warning);
        paintDots(p, l.more, onCard);
        // While `selected` is set, the name is left out.
        if (!t.selected) {
            p.setPen(onCard);
            p.setFont(trackNameFont(base));
            p.drawText(names.nameArea, Qt::AlignVCenter | Qt::AlignLeft, names.name);
        }
    }

    // Spinners sit at the centre of each card, at the height of the info lines. Pending rows show
    // no waves even when they are open.
    if (pending) {
        paintSpinner(p, QPoint(l.left.center().x(), l.leftInfo.center().y()), normal);
        paintSpinner(p, QPoint(l.right.center().x(), l.rightInfo.center().y()), onCard);
    } else if (t.isopened) {
        // Both duration and played time are floored. Example: duration 10.7 gives 10; at 50% the
        // played time is floor(5.35) = 5, so 5 / 10 of a 200-px wave, 100 columns, are drawn in
        // the played tone. The fraction is capped at 1, and a zero duration leaves nothing played.
        const double duration = std::floor(durationOf(t));
        const double position = context.playPosition;
        const double played = std::floor(position * durationOf(t) / 100.0);
        const int playedTo = duration > 0 ? int(l.leftWave.width() * std::min(1.0, played / duration)) : 0;
        paintWave(p, l.leftWave, *t.samples, normal, QColor(0xFF, 0x8A, 0x65), playedTo);
        // The seek bar's thumb line and the play-head.
        const double headX = l.leftWave.x() + position * l.leftWave.width() / 100.0;
        p.setPen(QPen(thumbColor, 2));
        p.drawLine(QPointF(headX, l.leftWave.center().y() - 10), QPointF(headX, l.leftWave.center().y() + 10));
        p.setPen(QPen(Qt::red, 1.5));
        p.drawLine(QPointF(headX, l.leftWave.top()), QPointF(headX, l.leftWave.top() + trackWaveHeight));
        // The track card's wave uses the card's text colour and has no played part.
        if (!silent)
            paintWave(p, l.rightWave, *t.samples, onCard, onCard, 0);
    }

    if (showsInfoLines(t)) {
        // `context.info` is dereferenced only here, so it must be set whenever the info lines
        // show. The track card's line also carries the category at its right end.
        const TrackInfoContext &info = *context.info;
        paintInfoLine(p, l.leftInfo, leftInfoLine(t, info), normal, colors.warningText);
        if (!silent) {
            const QString category = InstrumentNotifier::getInstrumentClass(info.classes, t);
            paintInfoLine(p, l.rightInfo, rightInfoLine(t, info), onCard, onCard, &category);
        }
    }
    p.restore();
}

} // namespace cadro
