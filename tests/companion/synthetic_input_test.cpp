#include "companion_process.h"
#include "lent_keys.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

/** A button that remembers the modifiers of the last press it received. */
class RecordingButton : public QPushButton
{
public:
    using QPushButton::QPushButton;
    Qt::KeyboardModifiers lastModifiers;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        lastModifiers = event->modifiers();
        ++presses;
        QPushButton::mousePressEvent(event);
    }
};

/** A small window that records what reaches it, and the server on the same display. */
class SyntheticInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loud, never a silent skip: these tests need the X display xvfb-run provides.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under an X display (xvfb-run)";
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        button = new RecordingButton(QStringLiteral("Strip"), &window);
        layout->addWidget(field);
        layout->addWidget(button);
        window.setGeometry(100, 100, 300, 120);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        server = std::make_unique<CompanionProcess>();
    }

    void TearDown() override
    {
        // The companion ends without giving its lent keys back; the next test starts without them.
        server.reset();
        takeCharactersOffTheKeymap(charactersWithoutAKey);
    }

    /** Characters that no key holds: typing them lends them key codes. */
    void givenCharactersWithoutAKey(const QString &text)
    {
        charactersWithoutAKey = text;
        takeCharactersOffTheKeymap(text);
    }

    /** The screen point at the middle of a widget. */
    static QPoint centreOf(QWidget *widget) { return widget->mapToGlobal(widget->rect().center()); }

    void clickInto(QWidget *widget)
    {
        const QPoint at = centreOf(widget);
        const CompanionReply reply = server->get("/click_at?x=" + QByteArray::number(at.x()) + "&y=" + QByteArray::number(at.y()));
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    }

    /**
     * Posts a request and reads its reply without running this window's event loop: the window
     * handles the X events of the request, and reads the keymap, only after the request ended.
     */
    int postWhileTheWindowIsBusy(const QByteArray &path, const Json &body)
    {
        return send("POST", path, cadrosHeaders("POST", path) + "Content-Type: application/json\r\n", QByteArray::fromStdString(body.dump()));
    }

    /** Cadro's header lines for one request, with a proof made for it. */
    QByteArray cadrosHeaders(const QByteArray &method, const QByteArray &path) const
    {
        return "Host: 127.0.0.1:" + QByteArray::number(server->port()) + "\r\nX-Cadro-Proof: " + server->proof(method, path) + "\r\n";
    }

    /** A request with exactly these header lines; its status. */
    int send(const QByteArray &method, const QByteArray &target, const QByteArray &headers, const QByteArray &body = {})
    {
        return server->exchange(method + ' ' + target + " HTTP/1.1\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
                                + "\r\n\r\n" + body)
            .status;
    }

    QWidget window;
    QLineEdit *field = nullptr;
    RecordingButton *button = nullptr;
    std::unique_ptr<CompanionProcess> server;
    QString charactersWithoutAKey;
};

TEST_F(SyntheticInputTest, ClickAt_ButtonCentre_ClicksTheButton)
{
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    clickInto(button);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 5000)) << "clicks: " << clicks;
}

TEST_F(SyntheticInputTest, TypeText_IntoFocusedField_TypesTheExactText)
{
    clickInto(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    const QString text = QStringLiteral("Bus 1-2 \"Drums\" A+b_#3");
    const CompanionReply reply = server->postJson("/type_text", Json{{"text", text.toStdString()}, {"delay", 0.001}, {"exact", true}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == text; }, 5000)) << field->text().toStdString();
}

TEST_F(SyntheticInputTest, TypeText_CharactersWithoutAKey_AreTypedAllTheSame)
{
    clickInto(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    // Neither has a key on the US keyboard the X server starts with: both go through a borrowed key code.
    const QString text = QStringLiteral("Caf\u00e9 \u2192 Bus");
    givenCharactersWithoutAKey(QStringLiteral("\u00e9\u2192"));
    ASSERT_EQ(server->postJson("/type_text", Json{{"text", text.toStdString()}, {"delay", 0.01}}).status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == text; }, 5000)) << field->text().toStdString();
}

TEST_F(SyntheticInputTest, TypeText_WindowReadsTheKeymapLate_StillGetsTheCharactersWithoutAKey)
{
    clickInto(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    // A busy or slow window looks up a borrowed key code once the typing is over: the code must
    // still stand for its character then.
    const QString text = QStringLiteral("\u00e5 \u2190 \u00fe");
    givenCharactersWithoutAKey(text);
    ASSERT_EQ(postWhileTheWindowIsBusy("/type_text", Json{{"text", text.toStdString()}}), 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == text; }, 5000)) << field->text().toStdString();
}

TEST_F(SyntheticInputTest, KeyPresses_EnterAndRepeatedArrows_ReachTheField)
{
    clickInto(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    int returns = 0;
    QObject::connect(field, &QLineEdit::returnPressed, [&] { ++returns; });
    ASSERT_EQ(server->postJson("/type_text", Json{{"text", "abcdef"}}).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("abcdef"); }, 5000));

    ASSERT_EQ(server->postJson("/multiple_key_press", Json{{"key", "left"}, {"count", 4}}).status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->cursorPosition() == 2; }, 5000)) << field->cursorPosition();
    // The app tries "enter", "return", a line feed and a carriage return: each is the Return key.
    for (const char *name : {"enter", "return", "\n", "\r"})
        ASSERT_EQ(server->postJson("/key_press", Json{{"key", name}}).status, 200) << name;
    EXPECT_TRUE(QTest::qWaitFor([&] { return returns == 4; }, 5000)) << returns;
}

TEST_F(SyntheticInputTest, TypeText_SlowTyping_OtherRequestsAnswerAndInputKeepsItsOrder)
{
    clickInto(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    PendingReply typing = server->startPostJson("/type_text", Json{{"text", "abc"}, {"delay", 0.4}});
    ASSERT_TRUE(server->waitForOutput(QStringLiteral("Request: POST /type_text")));

    // A request that does not drive the display answers while the text is being typed...
    EXPECT_EQ(server->get("/set_strip?x1=-48&x2=120&x3=5&x4=40").status, 200);
    EXPECT_FALSE(typing.isFinished()) << field->text().toStdString();
    // ...one that does waits for the whole text: the backspace takes its last character.
    ASSERT_EQ(server->postJson("/key_press", Json{{"key", "backspace"}}).status, 200);
    EXPECT_EQ(typing.wait().status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("ab"); }, 5000)) << field->text().toStdString();
}

TEST_F(SyntheticInputTest, ClickWithModifiers_ShiftAlt_ArriveWithTheClick)
{
    const QPoint at = centreOf(button);
    const CompanionReply reply = server->postJson("/click_with_modifiers", Json{{"x", at.x()}, {"y", at.y()}, {"modifiers", {"shift", "alt"}}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->presses == 1; }, 5000));
    EXPECT_EQ(button->lastModifiers, Qt::ShiftModifier | Qt::AltModifier);

    ASSERT_EQ(server->postJson("/click_with_modifiers", Json{{"x", at.x()}, {"y", at.y()}, {"modifiers", Json::array()}}).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->presses == 2; }, 5000));
    EXPECT_EQ(button->lastModifiers, Qt::NoModifier);
}

TEST_F(SyntheticInputTest, RefusedRequests_NeitherTypeNorPressNorClick)
{
    clickInto(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    int returns = 0;
    QObject::connect(field, &QLineEdit::returnPressed, [&] { ++returns; });
    const QPoint at = centreOf(button);
    const QByteArray point = QByteArray::number(at.x()) + "&y=" + QByteArray::number(at.y());
    const QByteArray port = QByteArray::number(server->port());
    const QByteArray key = server->key();
    const QByteArray json = "Content-Type: application/json\r\n";
    using Headers = std::function<QByteArray(const QByteArray &method, const QByteArray &path)>;
    const auto cadros = [&](const QByteArray &more) {
        return Headers([this, more](const QByteArray &method, const QByteArray &path) { return cadrosHeaders(method, path) + more; });
    };
    const auto only = [](const QByteArray &lines) { return Headers([lines](const QByteArray &, const QByteArray &) { return lines; }); };
    const struct
    {
        const char *name;
        Headers headers;
        QByteArray postType;
    } callers[] = {
        {"no proof", only("Host: 127.0.0.1:" + port + "\r\n"), json},
        {"the key itself", only("Host: 127.0.0.1:" + port + "\r\nX-Cadro-Token: " + key + "\r\n"), json},
        {"a made-up proof", only("Host: 127.0.0.1:" + port + "\r\nX-Cadro-Proof: " + QByteArray(64, 'a') + ".1." + QByteArray(64, 'f') + "\r\n"), json},
        {"a foreign Host", Headers([&](const QByteArray &method, const QByteArray &path) {
             return cadrosHeaders(method, path).replace("Host: 127.0.0.1:", "Host: attacker.example:");
         }),
         json},
        {"a web page", cadros("Origin: https://example.com\r\n"), json},
        {"a cross-site fetch", cadros("Sec-Fetch-Site: cross-site\r\n"), json},
        {"a text POST", cadros({}), "Content-Type: text/plain\r\n"},
    };
    const auto refused = [](int status) { return status == 401 || status == 403; };
    for (const auto &caller : callers) {
        const auto post = [&](const QByteArray &path) { return caller.headers("POST", path) + caller.postType; };
        EXPECT_TRUE(refused(send("POST", "/type_text", post("/type_text"), R"({"text":"pwned","delay":0.001})"))) << caller.name;
        EXPECT_TRUE(refused(send("POST", "/key_press", post("/key_press"), R"({"key":"enter"})"))) << caller.name;
        EXPECT_TRUE(refused(send("POST", "/multiple_key_press", post("/multiple_key_press"), R"({"key":"left","count":3})"))) << caller.name;
        EXPECT_TRUE(refused(send("POST", "/click_with_modifiers", post("/click_with_modifiers"),
                                 R"({"x":)" + QByteArray::number(at.x()) + R"(,"y":)" + QByteArray::number(at.y()) + R"(,"modifiers":[]})")))
            << caller.name;
        // A GET has no body type: only the callers refused by their headers alone click.
        if (caller.postType == json)
            EXPECT_TRUE(refused(send("GET", "/click_at?x=" + point, caller.headers("GET", "/click_at")))) << caller.name;
    }
    // Cadro's own typing comes after all of them: the field holds only it, at its end.
    ASSERT_EQ(postWhileTheWindowIsBusy("/type_text", Json{{"text", "ok"}, {"delay", 0.001}}), 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("ok"); }, 5000)) << field->text().toStdString();
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_EQ(returns, 0);
    EXPECT_EQ(button->presses, 0);
}

} // namespace
