/*
 * Checks in-app hot keys of QtHotKeyManager by sending synthetic key clicks to a shown, active
 * window and reading counters that the registered handlers increment. Counters are checked right
 * after each click, so every test relies on matching handlers having run by the time keyClick
 * returns. The tests cover exact modifier matching, an id registered again replacing its handler,
 * unregister and unregisterAll, several registrations sharing one key, a handler removing itself
 * mid-dispatch, and a throwing handler. The last test covers when a key gives way to text fields,
 * modal dialogs and other windows.
 */
#include "platform/gui/qt_hot_key_manager.h"

#include "support/test_support.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

class InAppHotKeys : public ::testing::Test
{
protected:
    // Every test starts with the window exposed and the application active, because in-app keys
    // are checked against that state.
    void SetUp() override
    {
        window.resize(200, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // Without a platform notion of it, the app is frontmost while one of its windows has focus.
        ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 2000));
    }

    // The counter is incremented before the coroutine's only suspension point, its co_return.
    QCoro::Task<> count(int *counter)
    {
        ++*counter;
        co_return;
    }

    QWidget window;
    QtHotKeyManager manager;
};

TEST_F(InAppHotKeys, MatchingKeyRunsTheHandler)
{
    int quits = 0;
    test::run(manager.registerHotKey({QStringLiteral("quit"), Qt::Key_Q, Qt::ControlModifier, HotKeyScope::inapp},
                                     [&]() { return count(&quits); }));

    QTest::keyClick(window.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    // A plain Q and Ctrl+Shift+Q both miss, so the modifiers must equal the registered set
    // exactly, not merely include it.
    QTest::keyClick(window.windowHandle(), Qt::Key_Q);
    QTest::keyClick(window.windowHandle(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(quits, 1) << "other modifiers are other keys";
}

TEST_F(InAppHotKeys, UnregisterAndReRegister)
{
    int first = 0;
    int second = 0;
    test::run(manager.registerHotKey({QStringLiteral("k"), Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier},
                                     [&]() { return count(&first); }));
    // Registering id "k" again replaces the first handler rather than adding a second one: first
    // stays 0.
    test::run(manager.registerHotKey({QStringLiteral("k"), Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier},
                                     [&]() { return count(&second); }));
    QTest::keyClick(window.windowHandle(), Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    test::run(manager.unregister(QStringLiteral("k")));
    QTest::keyClick(window.windowHandle(), Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_EQ(second, 1);

    // After unregisterAll even this fresh registration is gone.
    test::run(manager.registerHotKey({QStringLiteral("a"), Qt::Key_A, Qt::ControlModifier}, [&]() { return count(&first); }));
    test::run(manager.unregisterAll());
    QTest::keyClick(window.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(first, 0);
}

TEST_F(InAppHotKeys, SameKeyOnTwoRegistrations_EveryOneGetsThePress)
{
    // An old screen beneath a new one of its kind holds the same key; the handlers decide.
    int older = 0;
    int newer = 0;
    int other = 0;
    const Qt::KeyboardModifiers mods = Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier;
    test::run(manager.registerHotKey({QStringLiteral("old"), Qt::Key_H, mods}, [&]() { return count(&older); }));
    // Two ids on the same key and modifiers both run on one press, while J's handler stays
    // untouched.
    test::run(manager.registerHotKey({QStringLiteral("new"), Qt::Key_H, mods}, [&]() { return count(&newer); }));
    test::run(manager.registerHotKey({QStringLiteral("other"), Qt::Key_J, mods}, [&]() { return count(&other); }));

    QTest::keyClick(window.windowHandle(), Qt::Key_H, mods);
    EXPECT_EQ(older, 1);
    EXPECT_EQ(newer, 1);
    EXPECT_EQ(other, 0);
}

TEST_F(InAppHotKeys, HandlerUnregisteringItsKey_OtherMatchesStillRun)
{
    int runs = 0;
    // Builds a handler that captures its own id by value and unregisters it while the press is
    // still being dispatched.
    const auto dropSelf = [this, &runs](QString id) -> HotKeyHandler {
        return [this, &runs, id]() -> QCoro::Task<> {
            ++runs;
            co_await manager.unregister(id);
        };
    };
    test::run(manager.registerHotKey({QStringLiteral("a"), Qt::Key_K, Qt::ControlModifier}, dropSelf(QStringLiteral("a"))));
    test::run(manager.registerHotKey({QStringLiteral("b"), Qt::Key_K, Qt::ControlModifier}, dropSelf(QStringLiteral("b"))));

    QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier);
    // Both handlers ran although the first removed its key mid-dispatch; the second press finds no
    // registration left.
    EXPECT_EQ(runs, 2);
    QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(runs, 2);
}

TEST_F(InAppHotKeys, FailingHandler_IsAnUncaughtErrorNotACrash)
{
    // The test only requires that the click below returns with the process still running after the
    // handler throws.
    test::run(manager.registerHotKey({QStringLiteral("boom"), Qt::Key_B, Qt::ControlModifier},
                                     []() -> QCoro::Task<> { throw std::runtime_error("handler failed"); co_return; }));
    QTest::keyClick(window.windowHandle(), Qt::Key_B, Qt::ControlModifier);
    SUCCEED();
}

TEST_F(InAppHotKeys, KeysGiveWayToModalDialogsOtherWindowsAndTextFieldsThatEditWithThem)
{
    // list becomes the widget of the Ctrl+A registration, and outsideField sits outside it, 100 px
    // lower.
    auto *list = new QWidget(&window);
    auto *listField = new QLineEdit(QStringLiteral("kick"), list);
    auto *outsideField = new QLineEdit(QStringLiteral("abc"), &window);
    outsideField->move(0, 100);
    list->show();
    outsideField->show();
    int selectAll = 0;
    int quit = 0;
    test::run(manager.registerHotKey({QStringLiteral("a"), Qt::Key_A, Qt::ControlModifier, HotKeyScope::inapp, list},
                                     [&]() { return count(&selectAll); }));
    test::run(manager.registerHotKey({QStringLiteral("q"), Qt::Key_Q, Qt::ControlModifier}, [&]() { return count(&quit); }));
    // setFocus takes effect asynchronously, so the helper waits up to 2 s for the widget to hold
    // focus.
    const auto focus = [](QWidget *widget) {
        widget->setFocus();
        return QTest::qWaitFor([widget] { return widget->hasFocus(); }, 2000);
    };
    const auto press = [&](Qt::Key key) { QTest::keyClick(window.windowHandle(), key, Qt::ControlModifier); };

    // A field outside the key's widget keeps the keys it edits with, not the others.
    ASSERT_TRUE(focus(outsideField));
    press(Qt::Key_A);
    EXPECT_EQ(selectAll, 0);
    // Ctrl+A selected all of "abc" in the field, so the field kept the key; Ctrl+Q, which it does
    // not edit with, still reached its handler.
    EXPECT_EQ(outsideField->selectedText(), "abc");
    press(Qt::Key_Q);
    EXPECT_EQ(quit, 1);

    // The key's own field lets it through.
    ASSERT_TRUE(focus(listField));
    press(Qt::Key_A);
    EXPECT_EQ(selectAll, 1);
    // Inside the key's widget the handler takes Ctrl+A and the field selects nothing.
    EXPECT_EQ(listField->selectedText(), "");

    // A modal dialog takes every key, its own field included.
    auto *dialog = new QDialog(&window);
    auto *dialogField = new QLineEdit(QStringLiteral("find"), dialog);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->activateWindow();
    ASSERT_TRUE(focus(dialogField));
    // Clearing any selection made on focus means "find" being selected afterwards can only come
    // from the Ctrl+A click below.
    dialogField->deselect();
    QTest::keyClick(dialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(dialogField->selectedText(), "find");
    EXPECT_EQ(selectAll, 1);
    EXPECT_EQ(quit, 1);
    // Once the dialog is gone and the window is active again, the list's key works again:
    // selectAll goes to 2.
    delete dialog;
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, 2000));
    ASSERT_TRUE(focus(listField));
    press(Qt::Key_A);
    EXPECT_EQ(selectAll, 2);

    // Another window of the app in front: the key of the list's window waits.
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 2000));
    QTest::keyClick(other.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectAll, 2);
    QTest::keyClick(other.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit, 2) << "a key without a widget acts in every window of the app";
}

} // namespace
