/*
 * Renders a widget into a paint device whose engine draws nothing and only records each text item
 * it is given, with its font and its box mapped through the painter's current transform.
 * paintedTexts builds a Canvas the widget's size and lets the widget render itself into it. It
 * then moves the recorded list out before the canvas goes away. The canvas reports fixed 96 dpi
 * metrics, so text is laid out at that resolution.
 */
#include "support/painted_texts.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>
#include <QWidget>

#include <climits>

namespace cadro::test {

namespace {

// Draws nothing; keeps each text with its place.
class TextRecorder : public QPaintEngine
{
public:
    TextRecorder()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // The transform is kept from each state update, so texts drawn through a translated or scaled
    // painter still land in widget coordinates.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            _transform = state.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        // `at` is the baseline start, and the box reaches ascent above it and descent below: at
        // (10, 20) with ascent 12, descent 3 and width 40 it is (10, 8, 40, 15) before mapping.
        const QRectF place(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        texts.push_back({item.text(), _transform.mapRect(place), item.font()});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<PaintedText> texts;

private:
    QTransform _transform;
};

class Canvas : public QPaintDevice
{
public:
    explicit Canvas(QSize size)
        : _size(size)
    {
    }
    // paintEngine() is const but hands out a writable engine, which is why the member is mutable.
    QPaintEngine *paintEngine() const override { return &_engine; }
    std::vector<PaintedText> &texts() { return _engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmWidthMM:
            // Millimetres come from pixels at 96 dpi: 960 px give 254 mm.
            return _size.width() * 254 / 960;
        case PdmHeightMM:
            return _size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize _size;
    mutable TextRecorder _engine;
};

} // namespace

std::vector<PaintedText> paintedTexts(QWidget &widget)
{
    Canvas canvas(widget.size());
    // Only DrawWindowBackground is passed, with DrawChildren left out, so the texts of child
    // widgets are not recorded.
    widget.render(&canvas, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return std::move(canvas.texts());
}

} // namespace cadro::test
