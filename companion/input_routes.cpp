#include "input_routes.h"

#include "companion_server.h"
#include "request_params.h"
#include "synthetic_input.h"

#include <chrono>
#include <cmath>

namespace cadro {

// Bounds that keep one request from holding the server for minutes.
static constexpr int kMaxKeyCount = 1000;
static constexpr double kMaxTypingPauseSeconds = 1.0;

/** Runs one input action on a fresh display connection, turning its failures into replies. */
template<typename Action>
static HttpReply withInput(Action action)
{
    try {
        auto input = SyntheticInput::open();
        action(*input);
    } catch (const InputUnavailable &error) {
        throw HttpFailure(503, QString::fromUtf8(error.what()));
    } catch (const UnknownKey &error) {
        throw HttpFailure(400, QString::fromUtf8(error.what()));
    }
    return {200, Json{{"status", "ok"}}};
}

static void checkModifiers(const QStringList &modifiers)
{
    try {
        for (const QString &name : modifiers)
            SyntheticInput::checkModifierName(name);
    } catch (const UnknownKey &error) {
        throw HttpFailure(400, QString::fromUtf8(error.what()));
    }
}

static void checkKey(const QString &name)
{
    try {
        SyntheticInput::checkKeyName(name);
    } catch (const UnknownKey &error) {
        throw HttpFailure(400, QString::fromUtf8(error.what()));
    }
}

static HttpReply clickAt(const QHttpServerRequest &request)
{
    const int x = requireQueryInt(request, QStringLiteral("x"));
    const int y = requireQueryInt(request, QStringLiteral("y"));
    return withInput([&](SyntheticInput &input) { input.clickAt(x, y); });
}

static HttpReply clickWithModifiers(const QHttpServerRequest &request)
{
    const Json body = requireJsonBody(request);
    const int x = requireBodyInt(body, "x");
    const int y = requireBodyInt(body, "y");
    const QStringList modifiers = optionalBodyTextList(body, "modifiers");
    checkModifiers(modifiers);
    return withInput([&](SyntheticInput &input) { input.clickAt(x, y, modifiers); });
}

static HttpReply keyPress(const QHttpServerRequest &request)
{
    const QString key = requireBodyText(requireJsonBody(request), "key");
    checkKey(key);
    return withInput([&](SyntheticInput &input) { input.pressKey(key); });
}

static HttpReply multipleKeyPress(const QHttpServerRequest &request)
{
    const Json body = requireJsonBody(request);
    const QString key = requireBodyText(body, "key");
    const int count = requireBodyInt(body, "count");
    if (count < 0 || count > kMaxKeyCount)
        throw HttpFailure(400, QStringLiteral("Parameter \"count\" must lie between 0 and %1").arg(kMaxKeyCount));
    checkKey(key);
    return withInput([&](SyntheticInput &input) { input.pressKey(key, count); });
}

static HttpReply typeText(const QHttpServerRequest &request)
{
    const Json body = requireJsonBody(request);
    const QString text = requireBodyText(body, "text");
    const double pause = optionalBodyNumber(body, "delay").value_or(0.0);
    if (!(pause >= 0.0 && pause <= kMaxTypingPauseSeconds))
        throw HttpFailure(400, QStringLiteral("Parameter \"delay\" must lie between 0 and %1 seconds").arg(kMaxTypingPauseSeconds));
    // "exact" asks for the text as given; typing here never alters it, so the flag changes nothing.
    const std::chrono::milliseconds pauseMs{std::lround(pause * 1000.0)};
    return withInput([&](SyntheticInput &input) { input.typeText(text, pauseMs); });
}

void addInputRoutes(CompanionServer &server)
{
    using Method = QHttpServerRequest::Method;
    server.addRoute(Method::Get, QStringLiteral("/click_at"), clickAt);
    server.addRoute(Method::Post, QStringLiteral("/click_with_modifiers"), clickWithModifiers);
    server.addRoute(Method::Post, QStringLiteral("/key_press"), keyPress);
    server.addRoute(Method::Post, QStringLiteral("/multiple_key_press"), multipleKeyPress);
    server.addRoute(Method::Post, QStringLiteral("/type_text"), typeText);
}

} // namespace cadro
