#pragma once

// Pro Tools' codes for a session's sample rate ("SR_48000") and bit depth ("Bit24",
// "Bit32Float"), both ways, for everything that reads or sends them.

#include <QString>

#include <optional>

namespace cadro {

/** The code of a rate in Hz; none for a rate Pro Tools takes no code for (it is then left out). */
std::optional<QString> sampleRateCode(int hertz);

/**
 * The rate in Hz of a code: the positive decimal number after its first "_". Any such code
 * reads, also one with no code of ours, so a session at an unusual rate still shows its rate.
 */
std::optional<int> sampleRateFromCode(const QString &code);

/** The code of a depth in bits (32 is always float); none for a depth Pro Tools takes no code for. */
std::optional<QString> bitDepthCode(int bits);

/** The depth in bits of a code: the positive decimal number left once "Bit" and "Float" are taken out. */
std::optional<int> bitDepthFromCode(const QString &code);

} // namespace cadro
