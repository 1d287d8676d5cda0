// The track list's model, the delegate that paints and edits its rows, and the view.
#include "ui/import/wave_forms.h"

#include "core/async.h"
#include "core/string_functions.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/shell/navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace cadro {

namespace {

constexpr int stripHeight = 29;
constexpr int waveAreaHeight = 50;
constexpr int waveHeight = 40;
constexpr int infoHeight = 18;
constexpr int rowGap = 8;
constexpr int footerHeight = 96;
const QColor thumbColor = QColor::fromRgba(0xFFF32121);

bool isPending(const Instrument &track)
{
    return track.type == QLatin1String("pending");
}

bool isOthers(const Instrument &track)
{
    return track.type == QLatin1String("others");
}

QColor normalText(const Instrument &track)
{
    return track.isSelected ? blackAt(0.87) : whiteAt(0.7);
}

// A small open circle; its look is ours to choose.
void paintSpinner(QPainter &p, const QPoint &centre, const QColor &colour)
{
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRect(centre.x() - 7, centre.y() - 7, 14, 14), 90 * 16, -270 * 16);
}

// Peak per pixel column, scaled to the loudest point; `playedTo` columns in the second tone.
void paintWave(QPainter &p, const QRect &area, const std::vector<double> &samples, const QColor &tone,
               const QColor &played, int playedTo)
{
    if (samples.empty() || area.width() <= 0)
        return;
    double loudest = 0;
    for (double v : samples)
        loudest = std::max(loudest, std::abs(v));
    if (loudest <= 0)
        loudest = 1;
    const double perColumn = double(samples.size()) / area.width();
    const double middle = area.center().y() + 0.5;
    for (int x = 0; x < area.width(); ++x) {
        const size_t from = size_t(x * perColumn);
        const size_t to = std::min(samples.size(), std::max(from + 1, size_t((x + 1) * perColumn)));
        double peak = 0;
        for (size_t i = from; i < to; ++i)
            peak = std::max(peak, std::abs(samples[i]));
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
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The items of one information line, left to right, as coloured runs.
void paintInfoLine(QPainter &p, const QRect &area, const TrackInfoLine &line, const QColor &normal, bool withCategory)
{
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
    run(line.sampleRate, line.sampleRateRed ? QColor(Qt::red) : normal);
    if (!line.separator.isEmpty())
        run(line.separator, normal);
    else if (!line.bitDepth.isEmpty())
        run(QStringLiteral("  "), normal);
    run(line.bitDepth, normal);
    if (withCategory) {
        p.setPen(normal);
        p.drawText(QRect(area.right() - 65, area.y(), 65, area.height()), Qt::AlignVCenter | Qt::AlignRight, line.category);
    }
}

} // namespace

// ---- model

int TrackListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size()) + 1;
}

QVariant TrackListModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid()) {
        if (const InstrumentRef t = track(index.row()))
            return t->name;
    }
    return {};
}

namespace {

// More rows than this leaving or changing place reset the rows: one reset costs less then.
constexpr size_t mostRowsMoved = 32;

/**
 * The old rows that stay where they are among the others (the longest run of them in the new
 * list's order); the rest left the list or changed place. None when too many did.
 */
std::optional<std::vector<bool>> rowsThatStay(const std::vector<InstrumentRef> &old, const InstrumentList &now)
{
    std::unordered_map<const Instrument *, size_t> placeInNow;
    placeInNow.reserve(now.size());
    for (size_t i = 0; i < now.size(); ++i)
        placeInNow.emplace(now[i].get(), i);
    // Longest increasing run of places, by patience sorting.
    std::vector<size_t> tails;    // old row ending the best run of each length
    std::vector<ptrdiff_t> prior(old.size(), -1);
    std::vector<size_t> place(old.size(), 0);
    for (size_t i = 0; i < old.size(); ++i) {
        const auto found = placeInNow.find(old[i].get());
        if (found == placeInNow.end())
            continue;
        place[i] = found->second;
        const auto at = std::lower_bound(tails.begin(), tails.end(), place[i],
                                         [&](size_t row, size_t p) { return place[row] < p; });
        if (at != tails.begin())
            prior[i] = ptrdiff_t(*(at - 1));
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    if (old.size() - tails.size() > mostRowsMoved)
        return std::nullopt;
    std::vector<bool> stays(old.size(), false);
    for (ptrdiff_t row = tails.empty() ? -1 : ptrdiff_t(tails.back()); row >= 0; row = prior[size_t(row)])
        stays[size_t(row)] = true;
    return stays;
}

} // namespace

bool TrackListModel::setTracks(std::shared_ptr<InstrumentList> tracks)
{
    if (!tracks)
        tracks = std::make_shared<InstrumentList>();
    _tracks = std::move(tracks);
    const InstrumentList &now = *_tracks;
    const bool same = now.size() == _rows.size() && std::equal(now.begin(), now.end(), _rows.begin());
    // A drop places each recognised track among the others: rows leave and come where they go,
    // so the row widgets (the footer, the open name fields) stay and only those rows are made.
    const auto stays = same || _rows.empty() ? std::nullopt : rowsThatStay(_rows, now);
    if (!same && !stays) {
        beginResetModel();
        _rows.assign(now.begin(), now.end());
        endResetModel();
        return true;
    }
    if (stays) {
        for (size_t i = _rows.size(); i-- > 0;) {
            if ((*stays)[i])
                continue;
            size_t first = i;
            while (first > 0 && !(*stays)[first - 1])
                --first;
            beginRemoveRows({}, int(first), int(i));
            _rows.erase(_rows.begin() + std::ptrdiff_t(first), _rows.begin() + std::ptrdiff_t(i) + 1);
            endRemoveRows();
            i = first;
        }
        // What is left stands in the new order: the rest of the new list goes in around it.
        size_t next = 0; // the first row of `now` not yet among the rows
        for (size_t kept = 0; kept <= _rows.size(); ++kept) {
            size_t end = now.size();
            if (kept < _rows.size())
                end = size_t(std::find(now.begin() + std::ptrdiff_t(next), now.end(), _rows[kept]) - now.begin());
            if (end > next) {
                beginInsertRows({}, int(next), int(end) - 1);
                _rows.insert(_rows.begin() + std::ptrdiff_t(next), now.begin() + std::ptrdiff_t(next),
                             now.begin() + std::ptrdiff_t(end));
                endInsertRows();
                kept += end - next;
            }
            next = end + 1;
        }
        Q_ASSERT(_rows.size() == now.size());
    }
    if (!_rows.empty())
        emit dataChanged(index(0), index(int(_rows.size()) - 1));
    return false;
}

InstrumentRef TrackListModel::track(int row) const
{
    return row >= 0 && row < int(_rows.size()) ? _rows[size_t(row)] : nullptr;
}

// ---- layout

int trackRowHeight(const Instrument &track)
{
    int card = 4 + stripHeight + infoHeight + 6;
    if (track.isopened && !isPending(track))
        card += waveAreaHeight;
    return card + rowGap;
}

TrackRowLayout layoutTrackRow(const QRect &row, const Instrument &track)
{
    TrackRowLayout l;
    const int cardHeight = row.height() - rowGap;
    const int cardWidth = std::max(0, (row.width() - trackArrowGap) / 2);
    l.left = QRect(row.x(), row.y(), cardWidth, cardHeight);
    l.arrow = QRect(l.left.right() + 1, row.y(), trackArrowGap, stripHeight + 4);
    l.right = QRect(l.arrow.right() + 1, row.y(), cardWidth, cardHeight);

    const int stripTop = row.y() + 4;
    l.play = QRect(l.left.x() + 6, stripTop + 2, 24, 24);
    l.expand = QRect(l.left.right() - 30, stripTop + 2, 24, 24);
    l.fileName = QRect(l.play.right() + 6, stripTop, std::max(0, l.expand.left() - l.play.right() - 12), stripHeight);

    l.more = QRect(l.right.right() - 30, stripTop + 2, 24, 24);
    int nameLeft = l.right.x() + 10;
    if (isOthers(track)) {
        l.warning = QRect(l.right.x() + 6, stripTop + 2, 22, 24);
        nameLeft = l.warning.right() + 4;
    }
    l.name = QRect(nameLeft, stripTop, std::max(0, l.more.left() - nameLeft - 6), stripHeight);

    const int waveTop = stripTop + stripHeight;
    const bool waveShown = track.isopened && !isPending(track);
    if (waveShown) {
        l.leftWave = QRect(l.left.x() + 8, waveTop + (waveAreaHeight - waveHeight) / 2, l.left.width() - 16, waveHeight);
        l.rightWave = QRect(l.right.x() + 8, l.leftWave.y(), l.right.width() - 16, waveHeight);
    }
    const int infoTop = waveTop + (waveShown ? waveAreaHeight : 0);
    l.leftInfo = QRect(l.left.x() + 10, infoTop, l.left.width() - 20, infoHeight);
    l.rightInfo = QRect(l.right.x() + 10, infoTop, l.right.width() - 20, infoHeight);
    return l;
}

// ---- delegate

TrackRowDelegate::TrackRowDelegate(WaveForms &list)
    : QStyledItemDelegate(&list)
    , _list(list)
{
}

QSize TrackRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const InstrumentRef track = _list.model()->track(index.row());
    return QSize(option.rect.width(), track ? trackRowHeight(*track) : footerHeight);
}

void TrackRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const InstrumentRef track = _list.model()->track(index.row());
    if (!track)
        return;
    const Instrument &t = *track;
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const TrackRowLayout l = layoutTrackRow(option.rect, t);
    const bool silent = isSilentTrack(t);
    const bool pending = isPending(t);
    const QColor normal = normalText(t);
    const int windowWidth = _list.window()->width();

    // Left card: the file as it was imported.
    if (silent) {
        p.setPen(QPen(whiteAt(0.3), 1));
        p.setBrush(QColor::fromRgbF(0.62f, 0.62f, 0.62f, 0.2f));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(t.isSelected ? whiteAt(0.7) : blackAt(0.2));
    }
    p.drawRoundedRect(QRectF(l.left).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    paintPlayPause(p, l.play, t.isplaying, normal);
    paintChevron(p, l.expand, t.isopened, normal);
    p.setPen(normal);
    p.setFont(sized(p.font(), 12));
    const int fileNameWidth = std::max(0, std::min(l.fileName.width(), windowWidth / 2 - 188));
    p.drawText(QRect(l.fileName.x(), l.fileName.y(), fileNameWidth, l.fileName.height()), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(t.oldName, Qt::ElideRight, fileNameWidth));

    // Right card: the track as it will be made.
    if (!silent) {
        paintForwardArrow(p, l.arrow, whiteAt(0.5));
        p.setPen(isOthers(t) ? QPen(QColor::fromRgbF(1, 0, 0, 0.3f), 1.5) : QPen(Qt::NoPen));
        p.setBrush(t.isSelected ? whiteAt(0.7) : QColor::fromRgba(t.color));
        p.drawRoundedRect(QRectF(l.right).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
        if (isOthers(t))
            paintWarning(p, l.warning);
        paintDots(p, l.more, normal);
        if (!t.selected) {
            p.setPen(normal);
            p.setFont(sized(p.font(), 12, true));
            const int n = std::max(1, (windowWidth / 2 - 105) / 7);
            p.drawText(l.name, Qt::AlignVCenter | Qt::AlignLeft,
                       p.fontMetrics().elidedText(shortenString(t.name, n), Qt::ElideRight, l.name.width()));
        }
    }

    if (pending) {
        paintSpinner(p, QPoint(l.left.center().x(), l.leftInfo.center().y()), normal);
        paintSpinner(p, QPoint(l.right.center().x(), l.rightInfo.center().y()), normal);
    } else if (t.isopened) {
        const double duration = std::floor(durationOf(t));
        const double position = _list.state() ? _list.state()->playPosition : 0;
        const double played = std::floor(position * durationOf(t) / 100.0);
        const int playedTo = duration > 0 ? int(l.leftWave.width() * std::min(1.0, played / duration)) : 0;
        paintWave(p, l.leftWave, *t.samples, normal, QColor(0xFF, 0x8A, 0x65), playedTo);
        // The seek bar's thumb line and the play-head.
        const double headX = l.leftWave.x() + position * l.leftWave.width() / 100.0;
        p.setPen(QPen(thumbColor, 2));
        p.drawLine(QPointF(headX, l.leftWave.center().y() - 10), QPointF(headX, l.leftWave.center().y() + 10));
        p.setPen(QPen(Qt::red, 1.5));
        p.drawLine(QPointF(headX, l.leftWave.top()), QPointF(headX, l.leftWave.top() + waveHeight));
        if (!silent)
            paintWave(p, l.rightWave, *t.samples, normal, normal, 0);
    }

    if (showsInfoLines(t)) {
        const TrackInfoContext &context = _list.infoContext();
        paintInfoLine(p, l.leftInfo, leftInfoLine(t, context), normal, false);
        if (!silent)
            paintInfoLine(p, l.rightInfo, rightInfoLine(t, context), normal, true);
    }
    p.restore();
}

QWidget *TrackRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const InstrumentRef track = _list.model()->track(index.row());
    if (!track)
        return nullptr;
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("trackNameField"));
    field->setPlaceholderText(track->name);
    field->setText(track->nameController->text);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: black; border: none; border-radius: 4px;"
                                        " padding: 0 6px; font-size: 12pt; }")
                             .arg(whiteAt(0.7).name(QColor::HexArgb)));
    std::weak_ptr<Instrument> weak = track;
    QPointer<WaveFormsState> state = _list.state();
    connect(field, &QLineEdit::textEdited, field, [weak, state](const QString &text) {
        if (const auto t = weak.lock(); t && state)
            state->renameChanged(t, text);
    });
    connect(field, &QLineEdit::returnPressed, field, [weak, state, field] {
        if (const auto t = weak.lock(); t && state)
            detach(state->renameSubmitted(t, field->text()));
    });
    // The field follows its controller (undo, numbering) and takes the focus when asked.
    connect(track->nameController.get(), &ChangeNotifier::changed, field, [weak, field] {
        if (const auto t = weak.lock(); t && field->text() != t->nameController->text)
            field->setText(t->nameController->text);
    });
    auto takeFocus = [field] {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        QTimer::singleShot(10, field, [field] { field->selectAll(); });
    };
    connect(track->focusNode.get(), &ChangeNotifier::changed, field, [weak, takeFocus] {
        if (const auto t = weak.lock(); t && t->focusNode->hasFocus)
            takeFocus();
    });
    if (track->focusNode->hasFocus)
        QTimer::singleShot(0, field, takeFocus);
    return field;
}

void TrackRowDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const InstrumentRef track = _list.model()->track(index.row());
    auto *field = qobject_cast<QLineEdit *>(editor);
    if (track && field && field->text() != track->nameController->text)
        field->setText(track->nameController->text);
}

void TrackRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const InstrumentRef track = _list.model()->track(index.row());
    // The footer follows its row as the rows above it open, close and arrive.
    if (!track) {
        editor->setGeometry(option.rect);
        return;
    }
    editor->setGeometry(layoutTrackRow(option.rect, *track).name.adjusted(0, 2, 0, -2));
}

bool TrackRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    const InstrumentRef track = _list.model()->track(index.row());
    if (event->type() == QEvent::ToolTip && track && isOthers(*track) && !isSilentTrack(*track)
        && layoutTrackRow(option.rect, *track).warning.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Check audio file"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- view

QFont withNameFallbacks(QFont font)
{
    // File names come in any script and with emoji: the app's own face has neither.
    QStringList families = font.families();
    if (families.isEmpty())
        families.append(font.family());
    for (const char *fallback : {"Noto Sans CJK JP", "Noto Color Emoji"}) {
        if (!families.contains(QLatin1String(fallback)))
            families.append(QString::fromLatin1(fallback));
    }
    font.setFamilies(families);
    return font;
}

TrackListView::TrackListView(WaveForms &list, QWidget *parent)
    : QListView(parent)
    , _list(list)
    , _longPress(new QTimer(this))
    , _nameClick(new QTimer(this))
{
    setObjectName(QStringLiteral("trackRows"));
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(false);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The rows are painted on the viewport, which the style sheet gives a font of its own.
    setFont(withNameFallbacks(font()));
    viewport()->setFont(font());
    _longPress->setSingleShot(true);
    _longPress->setInterval(500);
    connect(_longPress, &QTimer::timeout, this, [this] {
        if (_list.state() && _pressedRow >= 0)
            _list.state()->longPressRow(_pressedRow);
        _pressedRow = -1;
    });
    _nameClick->setSingleShot(true);
    connect(_nameClick, &QTimer::timeout, this, [this] {
        if (_list.state() && _nameClickRow >= 0)
            _list.state()->clickRow(_nameClickRow, _nameClickModifiers);
        _nameClickRow = -1;
    });
}

InstrumentRef TrackListView::trackAt(const QPoint &position, int *row, TrackRowLayout *layout) const
{
    const QModelIndex index = indexAt(position);
    const InstrumentRef track = index.isValid() ? _list.model()->track(index.row()) : nullptr;
    if (!track)
        return nullptr;
    const QRect rect = visualRect(index);
    if (position.y() > rect.bottom() - rowGap)
        return nullptr;
    *row = index.row();
    *layout = layoutTrackRow(rect, *track);
    return track;
}

void TrackListView::seekAt(const QPoint &position)
{
    int row = -1;
    TrackRowLayout l;
    const InstrumentRef track = trackAt(position, &row, &l);
    if (!track || row != _seekingRow || !_list.state() || l.leftWave.width() <= 0)
        return;
    const double value = 100.0 * (position.x() - l.leftWave.x()) / l.leftWave.width();
    _list.state()->seekTo(track, std::clamp(value, 0.0, 100.0));
}

void TrackListView::mousePressEvent(QMouseEvent *event)
{
    WaveFormsState *state = _list.state();
    if (!state)
        return;
    int row = -1;
    TrackRowLayout l;
    const InstrumentRef track = trackAt(event->position().toPoint(), &row, &l);
    if (!track) {
        state->clickOutside();
        return;
    }
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        state->_updateLocation(viewport()->mapTo(window(), event->position()));
        detach(state->_moveTo(track));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (l.play.contains(at)) {
        state->togglePlay(track);
    } else if (l.expand.contains(at)) {
        state->toggleExpand(track);
    } else if (!isSilentTrack(*track) && l.more.contains(at)) {
        state->_updateLocation(viewport()->mapTo(window(), event->position()));
        detach(state->_moveTo(track));
    } else if (l.leftWave.isValid() && l.leftWave.adjusted(0, -5, 0, 5).contains(at)) {
        _seekingRow = row;
        seekAt(at);
    } else {
        _pressedRow = row;
        _longPress->start();
    }
}

void TrackListView::mouseReleaseEvent(QMouseEvent *event)
{
    _seekingRow = -1;
    if (_longPress->isActive()) {
        _longPress->stop();
        int row = -1;
        TrackRowLayout l;
        const InstrumentRef track = trackAt(event->position().toPoint(), &row, &l);
        if (track && row == _pressedRow && !isSilentTrack(*track) && l.name.contains(event->position().toPoint())) {
            // The first click of a double click that renames must not mark the track, or the
            // rename would number it as one of several.
            _nameClickRow = row;
            _nameClickModifiers = event->modifiers();
            _nameClick->start(QApplication::doubleClickInterval());
        } else if (_list.state() && _pressedRow >= 0) {
            _list.state()->clickRow(_pressedRow, event->modifiers());
        }
    }
    _pressedRow = -1;
}

void TrackListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    int row = -1;
    TrackRowLayout l;
    const InstrumentRef track = trackAt(event->position().toPoint(), &row, &l);
    if (track && _list.state() && !isSilentTrack(*track) && l.name.contains(event->position().toPoint())) {
        _nameClick->stop();
        _nameClickRow = -1;
        _list.state()->startRename(track);
        return;
    }
    mousePressEvent(event);
}

void TrackListView::mouseMoveEvent(QMouseEvent *event)
{
    if (WaveFormsState *state = _list.state())
        state->_updateLocation(viewport()->mapTo(window(), event->position()));
    if (_seekingRow >= 0)
        seekAt(event->position().toPoint());
}

// ---- list

} // namespace cadro
