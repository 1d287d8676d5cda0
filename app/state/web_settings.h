#pragma once

#include "core/change_notifier.h"

#include <QString>

namespace cadro {

/**
 * What the back-end's settings row tells the rest of the app: the maker's web address and
 * the Samply integration's values. The sign-in fills them when it reads the row; until then
 * they stay unset (empty, false).
 */
class WebSettings : public ChangeNotifier
{
    Q_OBJECT
public:
    void setWebDomain(QString domain);
    void setWebDomainNoScheme(QString domain);
    void setSamply(bool active, QString loginUrl, QString apiUrl);

    /** The base of the password-reset and account pages and of the marketing events. */
    QString webDomain;
    /** The host of the sign-up page. */
    QString webDomainNoScheme;
    bool samplyActive = false;
    QString samplyLoginUrl;
    QString samplyApiUrl;
};

} // namespace cadro
