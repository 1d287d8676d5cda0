#include "platform/platform.h"

#include "platform/preferences.h"
#include "platform/process_runner.h"

namespace cadro {

Platform &platform()
{
    static Platform instance;
    return instance;
}

ProcessRunner &Platform::processRunner()
{
    if (!_processRunner)
        _processRunner = std::make_shared<QProcessRunner>();
    return *_processRunner;
}

void Platform::setProcessRunner(std::shared_ptr<ProcessRunner> runner)
{
    _processRunner = std::move(runner);
}

Preferences &Platform::preferences()
{
    if (!_preferences)
        _preferences = std::make_shared<Preferences>();
    return *_preferences;
}

void Platform::setPreferences(std::shared_ptr<Preferences> preferences)
{
    _preferences = std::move(preferences);
}

} // namespace cadro
