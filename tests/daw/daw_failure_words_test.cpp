// What the screen says of a failure of work on a DAW: the program, what happened, what to do.
#include "daw/daw_failure_words.h"

#include "link/ptsl_client.h"
#include "platform/apple_script.h"
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace cadro;
using namespace std::chrono_literals;

namespace {

// Each case makes its exception through a factory, since the table holds different exception types
// and the check reads them as std::exception; the daw argument picks the program named in the
// advice.
TEST(DawFailureWords, EachFailureReadsAsAProducerReadsIt)
{
    struct Case
    {
        const char *what;
        std::function<std::unique_ptr<std::exception>()> error;
        Daw daw;
        QString shown;
    };
    // A refusal's JSON; in every expected text only its command_error_message, "Bounce refused",
    // reaches the screen, with or without text before it.
    const QString json = R"({"command_error_type":"PT_UnknownError","command_error_message":"Bounce refused"})";
    // Time-outs show the seconds they carry, 12 s and 600 s; texts with nothing recognised,
    // including JSON without command_error_message, are shown exactly as thrown.
    const Case cases[] = {
        {"Pro Tools past a call's deadline", [] { return std::make_unique<PtslDeadlineExceeded>(12s); }, Daw::ProTools,
         "Pro Tools did not answer in 12 s. Check that Pro Tools is not waiting on a dialog, then try again."},
        {"nothing listening for Pro Tools' scripting",
         [] {
             // Status 14 with UNAVAILABLE and a raw connection detail; the expected text drops the
             // detail and asks for Pro Tools to be open with a session.
             return std::make_unique<PtslTransportError>(14, "UNAVAILABLE",
                                                         "failed to connect to all addresses; last error: UNKNOWN: "
                                                         "ipv4:127.0.0.1:41745: Failed to connect to remote host");
         },
         Daw::ProTools, "Pro Tools is not answering. Check that Pro Tools is open with a session, then try again."},
        {"a refusal", [&] { return std::make_unique<PtslRefusal>(json, json); }, Daw::ProTools, "Pro Tools refused: Bounce refused"},
        {"a refused import", [&] { return std::make_unique<PtslRefusal>("Import failed: " + json, json); }, Daw::ProTools,
         "Pro Tools refused: Bounce refused"},
        {"a refusal inside a sentence of ours",
         [&] { return std::make_unique<std::runtime_error>(("Pro Tools did not bounce Mix_1: " + json).toStdString()); },
         Daw::ProTools, "Pro Tools did not bounce Mix_1: Bounce refused"},
        {"a script that ran too long", [] { return std::make_unique<ScriptTimedOut>(600); }, Daw::Logic,
         "Logic Pro did not answer in 600 s. Check that Logic Pro is not waiting on a dialog, then try again."},
        {"the companion not listening", [] { return std::make_unique<HttpError>(HttpError::Kind::Network); }, Daw::ProTools,
         "The companion server is not answering. Cadro starts it again by itself; try again once it is back."},
        {"the companion silent past its limit", [] { return std::make_unique<HttpError>(HttpError::Kind::ReceiveTimeout); },
         Daw::Logic, "The companion server did not answer in time. Check that Logic Pro is not waiting on a dialog, then try again."},
        {"macOS refusing the scripts",
         [] {
             // A plain runtime_error recognised by its text; the advice names Pro Tools from the
             // daw argument, although the message names System Events.
             return std::make_unique<std::runtime_error>(
                 "execution error: Not authorized to send Apple events to System Events. (-1743)");
         },
         Daw::ProTools,
         "Cadro is not allowed to control Pro Tools; allow it under System Settings > Privacy & Security > Automation, then try again."},
        {"a text of our own", [] { return std::make_unique<std::runtime_error>("the export data has no location"); }, Daw::ProTools,
         "the export data has no location"},
        {"a JSON that is not Pro Tools'", [] { return std::make_unique<std::runtime_error>(R"(HTTP 500: {"error":"busy"})"); },
         Daw::ProTools, R"(HTTP 500: {"error":"busy"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The factory is called here, so each check gets its own exception.
        EXPECT_EQ(dawFailureInWords(*c.error(), c.daw), c.shown);
    }
}

} // namespace
