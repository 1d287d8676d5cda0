/*
 * Backs the strip silence options dialog for one DAW. Each row binds a label, unit, range, default
 * and preference key to a double member of the instrument notifier through a pointer to member.
 * The dialog edits those members live through sliders or typed text. The constructor snapshots the
 * starting values so that cancel can put them back, and save writes the on/off switch and every
 * row's value in one preference write.
 */
#include "flows/settings/strip_silence_options.h"

#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/instrument_notifier.h"
#include "state/unreadable_texts.h"

#include <QRegularExpression>

#include <algorithm>

#include <charconv>
#include <cmath>
#include <limits>

namespace cadro {

std::optional<double> parseTypedNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Spelled-out infinities are accepted before the decimal check, which would reject them.
    if (trimmed == QLatin1String("Infinity") || trimmed == QLatin1String("+Infinity"))
        return std::numeric_limits<double>::infinity();
    if (trimmed == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    // Plain decimal notation only: no hex, no "nan", no "inf" spellings.
    static const QRegularExpression decimal(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // An exponent too large reads as infinite, as the words do.
    if (!ok && !std::isinf(value))
        return std::nullopt;
    return value;
}

QString wholeNumberText(double value)
{
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Truncates toward zero and turns a resulting -0 into 0, so it prints "0". Example: -0.7 gives
    // "0" and 3.9 gives "3".
    const double cut = std::trunc(value);
    return QString::number(cut == 0 ? 0.0 : cut, 'f', 0);
}

QString shortestDoubleText(double value)
{
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back to the same double, and 64
    // bytes hold any such text.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // A whole value gains ".0" so it reads as decimal, for example 4 becomes "4.0". Text with an
    // exponent, or with an 'n' as in nan, is left as it is.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n'))
        text += QStringLiteral(".0");
    return text;
}

const std::vector<StripSilenceRow> &stripSilenceRows(Daw daw)
{
    static const std::vector<StripSilenceRow> proTools = {
        {"Strip threshold", &InstrumentNotifier::stripTreshold, "dB", -96, 0, 0, -96, "stripTreshold", true, true},
        {"Min strip duration", &InstrumentNotifier::stripDuration, "ms", 0, 4000, 0, 4000, "stripDuration", false, true},
        {"Clip start pad", &InstrumentNotifier::clipStart, "ms", 0, 4000, 0, 336, "clipStart", false, true},
        {"Clip end pad", &InstrumentNotifier::clipEnd, "ms", 0, 4000, 0, 336, "clipEnd", false, true},
    };
    static const std::vector<StripSilenceRow> logicPro = {
        {"Threshold", &InstrumentNotifier::stripTresholdLogic, "dB", -80, 0, 0, -80, "stripTresholdLogic", true, true},
        {"Minimum time", &InstrumentNotifier::minimunTime, "s", 0, 4, 400, 1.5, "minimunTime", false, false},
        {"Pre attack", &InstrumentNotifier::preAttack, "s", 0, 4, 400, 0.25, "preAttack", false, false},
        {"Post release", &InstrumentNotifier::postRelease, "s", 0, 4, 400, 0.5, "postRelease", false, false},
    };
    // Any DAW other than Pro Tools gets the Logic Pro rows.
    return daw == Daw::ProTools ? proTools : logicPro;
}

StripSilenceOptions::StripSilenceOptions(Daw daw, InstrumentNotifier &notifier, UnreadableTexts &unreadable)
    : _daw(daw)
    , _notifier(notifier)
    , _unreadable(unreadable)
{
    // The snapshot pairs each row's key with its value at construction, and cancel restores
    // exactly these values, so a new options object moves the point cancel returns to.
    for (int row = 0; row < int(rows().size()); ++row)
        _snapshot.emplace_back(rows()[size_t(row)].key, value(row));
}

QString StripSilenceOptions::title() const
{
    return QStringLiteral("Strip silence settings - ") + dawName(_daw);
}

double &StripSilenceOptions::field(int row) const
{
    // Binds the row's pointer to member to the notifier, so reads and writes go straight to the
    // live value; at() throws for a row out of range.
    return _notifier.*(rows().at(size_t(row)).field);
}

double StripSilenceOptions::value(int row) const
{
    return field(row);
}

QString StripSilenceOptions::displayText(int row) const
{
    return rows().at(size_t(row)).whole ? wholeNumberText(value(row)) : shortestDoubleText(value(row));
}

int StripSilenceOptions::sliderMaximum(int row) const
{
    const int steps = rows().at(size_t(row)).steps;
    // A row with no steps (0 or fewer) uses the fixed continuous resolution, so its slider still
    // has whole positions.
    return steps > 0 ? steps : continuousResolution;
}

int StripSilenceOptions::sliderPosition(int row) const
{
    const StripSilenceRow &r = rows().at(size_t(row));
    const double v = std::clamp(value(row), r.minimum, r.maximum);
    // The value is clamped to the row's range first, so the position stays within 0 and
    // sliderMaximum. Example: on a -96 to 0 range, -48 lands at half of sliderMaximum, rounded to
    // the nearest position.
    return int(std::lround((v - r.minimum) / (r.maximum - r.minimum) * sliderMaximum(row)));
}

void StripSilenceOptions::setFromSlider(int row, int position)
{
    // Position 0 gives the minimum and sliderMaximum gives the maximum. Example: on a 0 to 4 range
    // with 400 steps, position 123 gives 4 * 123 / 400 = 1.23.
    const StripSilenceRow &r = rows().at(size_t(row));
    // One division, so a step of 4 s in 400 lands on the double nearest to 1.23, not beside it.
    field(row) = r.minimum + (r.maximum - r.minimum) * position / sliderMaximum(row);
}

bool StripSilenceOptions::submitText(int row, const QString &text)
{
    const std::optional<double> typed = parseTypedNumber(text);
    if (!typed)
        return false;
    const StripSilenceRow &r = rows().at(size_t(row));
    double v = *typed;
    // Threshold rows are kept between their minimum and 0, and other rows between 0 and their
    // maximum. Infinities are clamped like any other number: -Infinity on a -96 dB threshold
    // becomes -96, and +Infinity on a time row becomes its maximum.
    if (r.threshold) {
        if (v > 0)
            v = 0;
        else if (v < r.minimum)
            v = r.minimum;
    } else {
        if (v < 0)
            v = 0;
        else if (v > r.maximum)
            v = r.maximum;
    }
    // The live value changes only for text that parses; rejected text returns false and leaves the
    // value as it was.
    field(row) = v;
    return true;
}

void StripSilenceOptions::restoreDefaults()
{
    // Only the rows of this DAW are reset, and the on/off switch is left as it is.
    for (int row = 0; row < int(rows().size()); ++row)
        field(row) = rows()[size_t(row)].defaultValue;
}

void StripSilenceOptions::cancel()
{
    // Restores by row index, which relies on rows() returning the same list it returned at
    // construction.
    for (int row = 0; row < int(rows().size()); ++row)
        field(row) = _snapshot[size_t(row)].second;
}

QCoro::Task<> StripSilenceOptions::save()
{
    // One write for the switch and every value: all of them are stored or none.
    Preferences::Changes changes{{QStringLiteral("isStripSilenceActive"), _notifier.isStripSilenceActive}};
    // Values are stored under each row's own key, so Pro Tools and Logic Pro settings never
    // overwrite each other.
    for (int row = 0; row < int(rows().size()); ++row)
        changes.emplace_back(rows()[size_t(row)].key, value(row));
    _unreadable.write(platform().preferences(), std::move(changes));
    co_return;
}

} // namespace cadro
