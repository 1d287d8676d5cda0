#pragma once

#include "core/import/instrument.h"
#include "core/json.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <vector>

namespace cadro {

class AppContainer;
class BackendClient;

/** Five seconds later, a screen view with the DAW current then as "daw". */
QCoro::Task<> sendScreenToPostHog(QString screenName, AppContainer &container);

/**
 * The marketing event, once per installation and name: POST to the settings row's web address
 * (`WebSettings::webDomain`) + "/api/brevo/event".
 * The count under the event's name in the preference store says whether it went already.
 * Never fails; a failure is logged as "Error event: ..." and the next call tries again.
 */
QCoro::Task<> sendBrevoEvent(AppContainer &container, QString accessToken, QString eventName);

/** Starts the marketing event for the signed-in user; without one, logs "Error event". Not awaited. */
void sendBrevoEventOfSignedInUser(AppContainer &container, const QString &eventName);

/**
 * Reports the user's instrument classes as a row of "instrument_list". Takes each class
 * already in its JSON form (`InstrumentClass::toJson`). Never fails.
 */
QCoro::Task<> sendInstrumentClassesToSupa(std::vector<Json> classes);

/** Reports processed tracks as a row of "instrument_list". Never fails. */
QCoro::Task<> sendInstrumentsToSupa(InstrumentList tracks);

/** A row of "localserverlogs"; fails without a signed-in user or when the insert fails. */
QCoro::Task<> sendLocalServerLogsToSupa(QString output, QString errors, BackendClient &client);

} // namespace cadro
