#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace cadro {

/** The required-update gate: only the download of the new version for this processor. */
class CheckUpdate : public QWidget
{
    Q_OBJECT
public:
    CheckUpdate(QString siliconLink, QString intelLink, QWidget *parent = nullptr);

    /** Opens the address for this machine's processor ("uname -m"); does not wait for the browser. */
    QCoro::Task<> download();

private:
    QString _siliconLink;
    QString _intelLink;
};

} // namespace cadro
