#pragma once

#include "flows/import/home_state.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>

class QStackedWidget;
class QWidget;

namespace cadro::test {

/**
 * What a screen test stands on. Whatever the test does, its end closes every screen and dialog
 * the navigator holds and puts the app's named screens and the time scale back as they were;
 * services a test replaces live in its own container: nothing of one test reaches the next.
 */
class ScreenFixture : public ::testing::Test
{
protected:
    /** `scale` is the app's time scale while the test runs (see setTimeScale). */
    explicit ScreenFixture(double scale = 1);
    ~ScreenFixture() override;

    void TearDown() override { closeScreens(); }

    /**
     * Closes the navigator's screens and dialogs and deletes them now, while the test's own
     * objects they may use still live. The fixture's end does it too.
     */
    static void closeScreens();

    /** Shows the navigator's screens in `stack`, over a bare root screen "/" that it answers. */
    static QWidget *showScreensIn(QStackedWidget &stack);

    /**
     * Points the manager and the companion server at ports nothing listens on, on this run's
     * preferences, with a home of the test's own where the companion's key is read.
     */
    void givenNoCompanionPrograms();

    /** Import start screens that ask no DAW and start nothing. */
    static HomeServices quietHome();

private:
    double _previousScale;
    std::optional<TestHome> _home;
};

/** The words of the snack bar showing now; empty when none shows (or it shows no words). */
QString snackText();
/** The background of the snack bar showing now, as "#aarrggbb"; empty when none shows. */
QString snackColour();

} // namespace cadro::test
