// A row of the track list, marked or not: the track keeps its colour, and every word reads.

#include "ui/import/track_row_painter.h"

#include "core/import/instrument.h"
#include "state/import_settings.h"
#include "ui/controls/app_colors.h"
#include "ui/import/track_row_layout.h"

#include "support/render_checks.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

InstrumentRef trackOf(Argb color, bool marked)
{
    auto track = std::make_shared<Instrument>(QStringLiteral("Song_Bass.wav"), QStringLiteral("Bass"), color,
                                              Json{{"channels", 1}, {"sample_rate", 22050}, {"bit_depth", 24}, {"duration", 3.0}},
                                              QStringLiteral("bass"), makeFile(QStringLiteral("/stems/Song_Bass.wav")));
    track->processed = true;
    track->isSelected = marked;
    return track;
}

double readsAt(const QColor &words, const QColor &fill)
{
    const QColor behind = composedOver(fill, appColor);
    return contrastRatio(composedOver(words, behind), behind);
}

} // namespace

// Marked or not, on the lightest and the darkest track colours: the track's card keeps its
// colour, and the file name, the information lines (the red sample rate of a file that differs
// from the session included) and the track's name read at 4.5:1.
TEST(TrackRow, Marked_KeepsTheTrackColourAndEveryWordReads)
{
    const Argb colours[] = {0xFF102E52, 0xFFFFF59D, 0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFFFF4402, 0xFF4CAF50, 0xFF9E9E9E};
    for (const Argb colour : colours) {
        for (const bool marked : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(colour, 8, 16).arg(marked ? "marked" : "not marked").toStdString());
            const TrackRowColors row = trackRowColors(*trackOf(colour, marked));
            EXPECT_EQ(row.rightFill.rgba(), colour) << "the track's card in the track's colour";
            EXPECT_GE(readsAt(row.rightText, row.rightFill), 4.5);
            EXPECT_GE(readsAt(row.leftText, row.leftFill), 4.5);
            EXPECT_GE(readsAt(row.warningText, row.leftFill), 4.5);
            EXPECT_EQ(row.markOutline.alpha() > 0, marked);
        }
    }
}

// The picture as drawn: a marked row's track card is the track's colour, edged by the mark an
// unmarked row does not have.
TEST(TrackRow, Marked_PaintsTheTrackColourInsideTheMark)
{
    const Argb colour = 0xFFFFF59D;
    const QRect rect(0, 0, 900, trackRowHeight(*trackOf(colour, false)));
    const TrackInfoContext info{Daw::ProTools, 48000, 48.0, QStringLiteral("24"),
                                StoredChoice<ProToolsImportAudio>::fromText(QStringLiteral("2")), {}};
    const auto paint = [&](bool marked) {
        QImage picture(rect.size(), QImage::Format_RGB32);
        picture.fill(appColor);
        QPainter painter(&picture);
        paintTrackRow(painter, rect, *trackOf(colour, marked), TrackRowPaintContext{900, 0, &info});
        return picture;
    };
    const QImage plain = paint(false);
    const QImage marked = paint(true);
    marked.save(QStringLiteral(CADRO_BUILD_DIR "/track_row_marked.png"));
    const TrackRowLayout layout = layoutTrackRow(rect, *trackOf(colour, true));
    EXPECT_EQ(test::mostSeenColour(marked, layout.right).rgb(), QColor::fromRgba(colour).rgb());
    EXPECT_EQ(test::mostSeenColour(plain, layout.right).rgb(), QColor::fromRgba(colour).rgb());
    const QPoint edge(layout.right.left() + 2, layout.right.center().y());
    EXPECT_NE(marked.pixel(edge), plain.pixel(edge)) << "the mark shows at the card's edge";
    EXPECT_EQ(QColor::fromRgb(marked.pixel(edge)).lightness(), 255) << "a white mark";
    const QPoint fileEdge(layout.left.left() + 2, layout.left.center().y());
    EXPECT_NE(marked.pixel(fileEdge), plain.pixel(fileEdge));
}
