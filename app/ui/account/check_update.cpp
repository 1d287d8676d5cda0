/*
 * The required-update screen: a logo, a title and a Download button. The button's click starts
 * download as a detached coroutine. download asks "uname -m" for the machine's architecture and
 * opens the Apple Silicon link when the answer is arm64, or the Intel link otherwise.
 */
#include "ui/account/check_update.h"

#include "core/async.h"
#include "platform/launch_url.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "ui/account/account_widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadro {

CheckUpdate::CheckUpdate(QString siliconLink, QString intelLink, QWidget *parent)
    : QWidget(parent)
    , _siliconLink(std::move(siliconLink))
    , _intelLink(std::move(intelLink))
{
    setObjectName(QStringLiteral("CheckUpdate"));
    auto *column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(makeLogo(this));
    column->addWidget(makeTitle(QStringLiteral("Update Available"), this));
    column->addSpacing(24);
    auto *button = makeGradientButton(QStringLiteral("Download"), this);
    // The coroutine is detached, so the click returns at once. A second click starts another
    // lookup.
    connect(button, &QPushButton::clicked, this, [this] { detach(download()); });
    button->setObjectName(QStringLiteral("downloadButton"));
    button->setFixedWidth(300);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch();
}

QCoro::Task<> CheckUpdate::download()
{
    // Copies first: the gate may go while uname runs.
    const QString silicon = _siliconLink;
    const QString intel = _intelLink;
    QString arch;
    try {
        const ProcessResult result = co_await platform().processRunner().run(commandRequest(QStringLiteral("uname"), {QStringLiteral("-m")}));
        // trimmed removes the newline uname prints, so the comparison with "arm64" can match.
        arch = result.standardOutput.trimmed();
    } catch (const std::exception &) {
        // Without uname the Intel build is offered.
    }
    // Any other answer, such as "x86_64", or the empty arch left when uname fails, picks the Intel
    // link. Opening it is also detached.
    detach(launchUrl(arch == QStringLiteral("arm64") ? silicon : intel));
}

} // namespace cadro
