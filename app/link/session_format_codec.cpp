/*
 * Converts sample rates in hertz and bit depths in bits to and from Pro Tools' text codes.
 * Encoding accepts only the six listed rates and the three listed depths. Decoding accepts any
 * code whose remaining digits read as a positive number. For example, 48000 gives "SR_48000" and
 * back, and "Bit32Float" reads as 32.
 */
#include "link/session_format_codec.h"

#include <array>
#include <utility>

namespace cadro {

namespace {

// What Pro Tools takes when it is told a format; it may report others.
constexpr std::array<int, 6> codedRates{44100, 48000, 88200, 96000, 176400, 192000};
const std::array<std::pair<int, const char *>, 3> codedDepths{{{16, "Bit16"}, {24, "Bit24"}, {32, "Bit32Float"}}};

// Zero, negative numbers and text that toInt cannot read all give none.
std::optional<int> positiveNumber(const QString &digits)
{
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QString> sampleRateCode(int hertz)
{
    for (const int rate : codedRates) {
        if (rate == hertz)
            return QStringLiteral("SR_") + QString::number(rate);
    }
    return std::nullopt;
}

std::optional<int> sampleRateFromCode(const QString &code)
{
    // Only the first underscore splits the code. "SR_48000" gives 48000, but "SR_48_000" leaves
    // "48_000", which does not read.
    const qsizetype underscore = code.indexOf(QLatin1Char('_'));
    if (underscore < 0)
        return std::nullopt;
    return positiveNumber(code.mid(underscore + 1));
}

std::optional<QString> bitDepthCode(int bits)
{
    for (const auto &[depth, code] : codedDepths) {
        if (depth == bits)
            return QString::fromLatin1(code);
    }
    return std::nullopt;
}

std::optional<int> bitDepthFromCode(const QString &code)
{
    QString digits = code;
    // Removes every "Bit" and "Float" wherever they appear. A code with other letters left over,
    // such as "Bit24Int", reads as none.
    digits.remove(QLatin1String("Bit")).remove(QLatin1String("Float"));
    return positiveNumber(digits);
}

} // namespace cadro
