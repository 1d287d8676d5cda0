#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

/** Where the Samply access token lives in the credential store. */
inline constexpr auto samplyTokenKey = "samply_token";

/**
 * Stores the Samply token; an empty one clears it. Throws when the store refuses it; without a
 * Secret Service at all the token is kept for this run only.
 */
QCoro::Task<> writeSamplyToken(QString token);

/**
 * The Samply token, "" when there is none. A token an older version left in the preference
 * store under the same key is moved to the credential store on the first read.
 */
QCoro::Task<QString> readSamplyToken();

} // namespace cadro
