// The palette automation's one rule: no failure reaches the caller, and the palette is closed.
#include "daw/pro_tools/color_palette_automation.h"

#include "core/async.h"
#include "platform/platform.h"

#include "support/companion_test_server.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/test_home.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

// The open script asks whether the palette window is missing, the close script whether it exists;
// steps() tells them apart by these tests.
const QString paletteOpenStep = QStringLiteral("if not (exists window \"Color Palette\")");
const QString paletteCloseStep = QStringLiteral("if exists window \"Color Palette\"");

class ColorPaletteAutomationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousScale = timeScale();
        setTimeScale(0.001);
        // Each test starts with the fixture's fake as the platform runner; the loop below swaps in
        // a new one per case.
        platform().setProcessRunner(fake);
    }
    void TearDown() override { setTimeScale(previousScale); }

    /** Which step each script was; "click" for the cell or the None button, both of which may click through the companion. */
    QStringList steps() const
    {
        QStringList out;
        for (const QString &script : fake->scripts())
            out.append(script.contains("click_at") ? "click" : script.contains(paletteOpenStep) ? "open"
                                                         : script.contains(paletteCloseStep) ? "close"
                                                                                             : "other");
        return out;
    }

    TestHome home;
    // Answers the challenges of the clicks' passes.
    CompanionTestServer companion;
    std::shared_ptr<FakeProcessRunner> fake = std::make_shared<FakeProcessRunner>();
    double previousScale = 1.0;
};

} // namespace

TEST_F(ColorPaletteAutomationTest, StepThatCannotRun_IsLoggedNotThrown_AndThePaletteIsClosed)
{
    struct Case
    {
        const char *label;
        QString color;
        /** A fragment of the one script that cannot run. */
        QString failing;
        QStringList steps;
        QString logged;
    };
    // Each case makes exactly one script throw "gone". The flow still ends with a close, and the
    // log prefix depends on the colour: "2_5" takes the cell path, "None" the None path. When the
    // close after None throws, a second close follows.
    const Case cases[] = {
        {"opening a cell's palette", "2_5", paletteOpenStep, {"open", "close"}, "Error applying color: gone"},
        {"clicking the cell", "2_5", "Color Palette View", {"open", "click", "close"}, "Error applying color: gone"},
        {"clicking None", "None", "windowX + windowWidth - 40", {"open", "click", "close"},
         "Error setting color to none: gone"},
        {"closing after None", "None", paletteCloseStep, {"open", "click", "close", "close"},
         "Error setting color to none: gone"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        fake = std::make_shared<FakeProcessRunner>();
        platform().setProcessRunner(fake);
        fake->onScriptContaining(c.failing, FakeProcessRunner::throwing("gone"));
        const LogCapture log;

        // failureOf answers "<no exception>" when applyColor completes without throwing.
        EXPECT_EQ(failureOf(ColorPaletteAutomation().applyColor(c.color)), "<no exception>");
        EXPECT_EQ(steps(), c.steps);
        EXPECT_TRUE(log.has(c.logged)) << log.dump();
    }
}

TEST_F(ColorPaletteAutomationTest, NoPaletteText_ColoursNothing)
{
    // No process starts for these: an empty text, "15" with one part, "1_2_3" with three, and
    // "none", which shows that None is matched case-sensitively.
    for (const QString color : {"", "15", "1_2_3", "none"})
        run(ColorPaletteAutomation().applyColor(color));
    EXPECT_TRUE(fake->requests().isEmpty()) << fake->scripts().join('\n').toStdString();
}
