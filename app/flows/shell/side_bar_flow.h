#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * What the left rail's buttons and account menu do to the shared state and the outside; the rail
 * opens the screen each module or the sign-out leads to.
 */
class SideBarFlow
{
public:
    explicit SideBarFlow(AppContainer &container);

    enum class Module { importing, exporting };
    /** Marks the module as the current one; the rail then shows a fresh workspace of it. */
    void markModule(Module module);

    /** The account, manual, feature-request and report-issue pages in the browser. */
    QCoro::Task<> openAccount();
    QCoro::Task<> openManual();
    QCoro::Task<> openFeatureRequest();
    QCoro::Task<> openReportIssue();

    /**
     * Signs out of the back-end, drops the track list, its history and the files, marks Import and
     * tells the companion manager (a failure is only logged); the sign-in screen follows. A failed
     * back-end sign-out stops it before anything changes.
     */
    QCoro::Task<> signOut();

private:
    AppContainer &_ref;
};

} // namespace cadro
