#pragma once

#include "core/change_notifier.h"
#include "core/daw.h"
#include "core/ui_controllers.h"

#include <QString>

#include <memory>
#include <optional>

namespace cadro {

/** App-wide flags. Fields marked "direct" are also written without a notification. */
class UtilityStates : public ChangeNotifier
{
    Q_OBJECT
public:
    void setCurrentModule(QString module);
    void setDawSession(Daw daw);
    void setProtoolsSet(bool value);
    void setRunningDaw(RunningDaws value);
    void setOnboarding();
    void setBusy(bool value);
    /** Only notifies: the installed-DAW check calls it when both DAWs are installed. */
    void setBothDawsInstalled(bool value);

    std::shared_ptr<ScrollController> scrollController = std::make_shared<ScrollController>();
    bool isInitializing = false;    // direct
    QString currentModule = QStringLiteral("Import");
    bool isProToolsRunning = false; // direct
    Daw currentDaw = Daw::ProTools;
    bool isProtoolsSet = true;
    /** Empty until the DAWs were first probed. */
    std::optional<RunningDaws> runningDaw;
    bool onboardingPending = false;
    bool isBusy = false;
};

} // namespace cadro
