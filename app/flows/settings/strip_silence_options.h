#pragma once

#include "core/daw.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace cadro {

class InstrumentNotifier;
class UnreadableTexts;

/**
 * A typed number: blanks around it, an optional sign, a fraction and an exponent, or
 * "Infinity" / "-Infinity". Anything else, not-a-number included, is none.
 */
std::optional<double> parseTypedNumber(const QString &text);
/** The value cut toward zero ("-45.7" shows -45, "-0.4" shows 0). */
QString wholeNumberText(double value);
/** The shortest text that reads back as the same double, whole numbers with one decimal ("4.0"). */
QString shortestDoubleText(double value);

/** One row of a strip-silence dialog. */
struct StripSilenceRow
{
    QString label;
    double InstrumentNotifier::*field;
    QString unit;
    double minimum;
    double maximum;
    /** Slider steps over the range; 0 for a continuous slider. */
    int steps;
    double defaultValue;
    QString key;
    /** The threshold clamps above 0 first; the times clamp below 0 first. */
    bool threshold;
    /** Shown cut to a whole number, else in the shortest double form. */
    bool whole;
};

const std::vector<StripSilenceRow> &stripSilenceRows(Daw daw);

/**
 * The state behind one strip-silence dialog: the four live values of its DAW, edited in
 * place without notifying, and the copy taken at opening that Cancel puts back.
 */
class StripSilenceOptions
{
public:
    /** `unreadable`: the stored texts set aside this run, whose owed copies a save carries. */
    StripSilenceOptions(Daw daw, InstrumentNotifier &notifier, UnreadableTexts &unreadable);

    Daw daw() const { return _daw; }
    QString title() const;
    const std::vector<StripSilenceRow> &rows() const { return stripSilenceRows(_daw); }

    double value(int row) const;
    QString displayText(int row) const;

    /** Slider positions: continuous sliders get this many, stepped ones their steps. */
    static constexpr int continuousResolution = 4000;
    int sliderMaximum(int row) const;
    /** A value outside the range shows at the nearest end. */
    int sliderPosition(int row) const;
    void setFromSlider(int row, int position);

    /** Takes a typed value (Return), clamped into the row's range; false when the text is no number. */
    bool submitText(int row, const QString &text);
    void restoreDefaults();
    /** Puts back the values held at opening. */
    void cancel();
    /** Stores the strip-silence switch and the four values in one write: all of them, or on a failure none. */
    QCoro::Task<> save();

private:
    double &field(int row) const;

    Daw _daw;
    InstrumentNotifier &_notifier;
    UnreadableTexts &_unreadable;
    std::vector<std::pair<QString, double>> _snapshot;
};

} // namespace cadro
