#include "input_routes.h"

#include "companion_server.h"
#include "request_params.h"
#include "synthetic_input.h"

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <type_traits>

namespace cadro {

// Bounds that keep one request from driving the display for minutes.
static constexpr int kMaxKeyCount = 1000;
static constexpr double kMaxTypingPauseSeconds = 1.0;
// Typing without pauses still lets the other requests in this often.
static constexpr int kCharactersPerBreak = 64;

/**
 * The requests that drive the display take turns in the order they came: a key press sent
 * while a text is being typed lands after the text, never inside it.
 */
struct InputLine
{
    /** Finishes when the last request in line has finished. */
    QFuture<void> last = QtFuture::makeReadyFuture();
    /** Keys lent to characters stay lent across requests: a window may read the keymap late. */
    BorrowedKeys borrowed;
};

/**
 * Waits for the display's turn, then runs one input action on a fresh display connection,
 * turning its failures into replies. An action may answer a task (typing waits between keys).
 */
template<typename Action>
static QCoro::Task<HttpReply> withInput(std::shared_ptr<InputLine> line, Action action)
{
    QPromise<void> turn;
    turn.start();
    const QFuture<void> before = std::exchange(line->last, turn.future());
    co_await before;
    std::exception_ptr failure;
    try {
        auto input = SyntheticInput::open(line->borrowed);
        if constexpr (std::is_void_v<std::invoke_result_t<Action &, SyntheticInput &>>)
            action(*input);
        else
            co_await action(*input);
    } catch (...) {
        failure = std::current_exception();
    }
    // The display connection is closed before the next turn.
    turn.finish();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const InputUnavailable &error) {
            throw HttpFailure(503, QString::fromUtf8(error.what()));
        } catch (const UnknownKey &error) {
            throw HttpFailure(400, QString::fromUtf8(error.what()));
        }
    }
    co_return HttpReply{200, Json{{"status", "ok"}}};
}

/** Types the text at the caller's pace; some windows drop keys that come too fast. */
static QCoro::Task<> typeSlowly(SyntheticInput &input, QString text, std::chrono::milliseconds pause)
{
    int sinceBreak = 0;
    for (char32_t character : text.toUcs4()) {
        input.typeCharacter(character);
        if (pause.count() > 0) {
            co_await QCoro::sleepFor(pause);
        } else if (++sinceBreak == kCharactersPerBreak) {
            sinceBreak = 0;
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
    }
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

// Each handler reads and checks its request at once; only the input waits for its turn.

static QCoro::Task<HttpReply> clickAt(const CompanionRequest &request, std::shared_ptr<InputLine> line)
{
    const int x = requireQueryInt(request, QStringLiteral("x"));
    const int y = requireQueryInt(request, QStringLiteral("y"));
    return withInput(std::move(line), [x, y](SyntheticInput &input) { input.clickAt(x, y); });
}

static QCoro::Task<HttpReply> clickWithModifiers(const CompanionRequest &request, std::shared_ptr<InputLine> line)
{
    const Json body = requireJsonBody(request);
    const int x = requireBodyInt(body, "x");
    const int y = requireBodyInt(body, "y");
    const QStringList modifiers = optionalBodyTextList(body, "modifiers");
    checkModifiers(modifiers);
    return withInput(std::move(line), [x, y, modifiers](SyntheticInput &input) { input.clickAt(x, y, modifiers); });
}

static QCoro::Task<HttpReply> keyPress(const CompanionRequest &request, std::shared_ptr<InputLine> line)
{
    const QString key = requireBodyText(requireJsonBody(request), "key");
    checkKey(key);
    return withInput(std::move(line), [key](SyntheticInput &input) { input.pressKey(key); });
}

static QCoro::Task<HttpReply> multipleKeyPress(const CompanionRequest &request, std::shared_ptr<InputLine> line)
{
    const Json body = requireJsonBody(request);
    const QString key = requireBodyText(body, "key");
    const int count = requireBodyInt(body, "count");
    if (count < 0 || count > kMaxKeyCount)
        throw HttpFailure(400, QStringLiteral("Parameter \"count\" must lie between 0 and %1").arg(kMaxKeyCount));
    checkKey(key);
    return withInput(std::move(line), [key, count](SyntheticInput &input) { input.pressKey(key, count); });
}

static QCoro::Task<HttpReply> typeText(const CompanionRequest &request, std::shared_ptr<InputLine> line)
{
    const Json body = requireJsonBody(request);
    const QString text = requireBodyText(body, "text");
    const double pause = optionalBodyNumber(body, "delay").value_or(0.0);
    if (!(pause >= 0.0 && pause <= kMaxTypingPauseSeconds))
        throw HttpFailure(400, QStringLiteral("Parameter \"delay\" must lie between 0 and %1 seconds").arg(kMaxTypingPauseSeconds));
    // "exact" asks for the text as given; typing here never alters it, so the flag changes nothing.
    const std::chrono::milliseconds pauseMs{std::lround(pause * 1000.0)};
    return withInput(std::move(line), [text, pauseMs](SyntheticInput &input) { return typeSlowly(input, text, pauseMs); });
}

void addInputRoutes(CompanionServer &server)
{
    using Method = CompanionRequest::Method;
    auto line = std::make_shared<InputLine>();
    const auto inLine = [line](auto handler) {
        return [line, handler](const CompanionRequest &request) { return handler(request, line); };
    };
    server.addAsyncRoute(Method::Get, QStringLiteral("/click_at"), inLine(clickAt));
    server.addAsyncRoute(Method::Post, QStringLiteral("/click_with_modifiers"), inLine(clickWithModifiers));
    server.addAsyncRoute(Method::Post, QStringLiteral("/key_press"), inLine(keyPress));
    server.addAsyncRoute(Method::Post, QStringLiteral("/multiple_key_press"), inLine(multipleKeyPress));
    server.addAsyncRoute(Method::Post, QStringLiteral("/type_text"), inLine(typeText));
}

} // namespace cadro
