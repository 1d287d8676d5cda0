#pragma once

#include <memory>

namespace cadro {

class Preferences;
class ProcessRunner;

/**
 * The one place where the app reaches its platform facilities. Each is created with its
 * real implementation on first use; tests put fakes in before the code under test runs.
 */
class Platform
{
public:
    ProcessRunner &processRunner();
    /** Answers the runner it replaces, so a test can put it back. */
    std::shared_ptr<ProcessRunner> setProcessRunner(std::shared_ptr<ProcessRunner> runner);

    Preferences &preferences();
    /** Answers the store it replaces, so a test can put it back. */
    std::shared_ptr<Preferences> setPreferences(std::shared_ptr<Preferences> preferences);

private:
    std::shared_ptr<ProcessRunner> _processRunner;
    std::shared_ptr<Preferences> _preferences;
};

Platform &platform();

} // namespace cadro
