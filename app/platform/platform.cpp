#include "platform/platform.h"

#include "platform/preferences.h"
#include "platform/process_runner.h"

#include <utility>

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

std::shared_ptr<ProcessRunner> Platform::setProcessRunner(std::shared_ptr<ProcessRunner> runner)
{
    return std::exchange(_processRunner, std::move(runner));
}

Preferences &Platform::preferences()
{
    if (!_preferences)
        _preferences = std::make_shared<Preferences>();
    return *_preferences;
}

std::shared_ptr<Preferences> Platform::setPreferences(std::shared_ptr<Preferences> preferences)
{
    return std::exchange(_preferences, std::move(preferences));
}

} // namespace cadro
