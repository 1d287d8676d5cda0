#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

// One category per area of the app. Every line goes through Qt's logging in one of these
// categories; the log sink (LogInterceptor) is the message handler, so it sees each of them.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcState)
Q_DECLARE_LOGGING_CATEGORY(lcEntities)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcProcess)
Q_DECLARE_LOGGING_CATEGORY(lcDaw)
Q_DECLARE_LOGGING_CATEGORY(lcRepositories)
Q_DECLARE_LOGGING_CATEGORY(lcAutomations)

namespace cadro {

/** A line for the user's console: the app category, printed as it stands. */
void console(const QString &line);

/** An exception's message as text. */
QString what(const std::exception &error);

} // namespace cadro
