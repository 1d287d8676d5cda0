// System-wide hot keys through a key grab on the X display: the key reaches us while
// another client holds the focus.

#include "platform/gui/qt_hot_key_manager.h"

#include "support/test_support.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace cadro;

namespace {

/** Returns once the X server has handled everything sent on Qt's own connection (the grabs). */
void syncQtConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    XSync(x11->display(), False);
}

TEST(SystemHotKeys, GrabbedKeyRunsItsHandler)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs an X display";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    // Not Ctrl+Alt+F-keys: the X keyboard map takes those for switching terminals.
    QtHotKeyManager manager;
    int presses = 0;
    int releases = 0;
    test::run(manager.registerHotKey(
        {QStringLiteral("print"), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, HotKeyScope::system},
        [&]() -> QCoro::Task<> { ++presses; co_return; }, [&]() -> QCoro::Task<> { ++releases; co_return; }));
    // The grab travels on Qt's own connection; it reaches the server first.
    syncQtConnection();

    // Another client's window holds the keyboard focus.
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XSelectInput(display, other, ExposureMask);
    XMapWindow(display, other);
    XEvent exposed;
    do {
        XNextEvent(display, &exposed);
    } while (exposed.type != Expose);
    XSetInputFocus(display, other, RevertToParent, CurrentTime);
    XSync(display, False);

    auto key = [&](KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
    };
    key(XK_Control_L, true);
    key(XK_Alt_L, true);
    key(XK_p, true);
    key(XK_p, false);
    key(XK_Alt_L, false);
    key(XK_Control_L, false);
    XFlush(display);

    EXPECT_TRUE(QTest::qWaitFor([&] { return presses == 1 && releases == 1; }, 5000));

    test::run(manager.unregisterAll());
    // A marker key pressed behind ours: its press arrives after anything ours would have caused.
    int markers = 0;
    test::run(manager.registerHotKey(
        {QStringLiteral("marker"), Qt::Key_M, Qt::ControlModifier | Qt::AltModifier, HotKeyScope::system},
        [&]() -> QCoro::Task<> { ++markers; co_return; }));
    syncQtConnection();
    for (KeySym sym : {XK_p, XK_m}) {
        key(XK_Control_L, true);
        key(XK_Alt_L, true);
        key(sym, true);
        key(sym, false);
        key(XK_Alt_L, false);
        key(XK_Control_L, false);
    }
    XFlush(display);
    ASSERT_TRUE(QTest::qWaitFor([&] { return markers == 1; }, 5000));
    EXPECT_EQ(presses, 1);
    test::run(manager.unregisterAll());
    XDestroyWindow(display, other);
    XCloseDisplay(display);
}

} // namespace

namespace {

// Two screens hold the same combination: when one lets go, the other still gets the key.
TEST(SystemHotKeys, GrabStaysWhileAnotherRegistrationHoldsTheCombination)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs an X display";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    QtHotKeyManager manager;
    int older = 0;
    int newer = 0;
    const auto combination = Qt::ControlModifier | Qt::AltModifier;
    test::run(manager.registerHotKey({QStringLiteral("older"), Qt::Key_O, combination, HotKeyScope::system},
                                     [&]() -> QCoro::Task<> { ++older; co_return; }));
    test::run(manager.registerHotKey({QStringLiteral("newer"), Qt::Key_O, combination, HotKeyScope::system},
                                     [&]() -> QCoro::Task<> { ++newer; co_return; }));
    syncQtConnection();

    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XSelectInput(display, other, ExposureMask);
    XMapWindow(display, other);
    XEvent exposed;
    do {
        XNextEvent(display, &exposed);
    } while (exposed.type != Expose);
    XSetInputFocus(display, other, RevertToParent, CurrentTime);
    XSync(display, False);

    auto press = [&] {
        for (auto [sym, down] : {std::pair{XK_Control_L, true}, {XK_Alt_L, true}, {XK_o, true}, {XK_o, false},
                                 {XK_Alt_L, false}, {XK_Control_L, false}})
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
        XFlush(display);
    };
    press();
    EXPECT_TRUE(QTest::qWaitFor([&] { return older == 1 && newer == 1; }, 5000)) << "every registration gets the press";

    test::run(manager.unregister(QStringLiteral("newer")));
    syncQtConnection();
    press();
    EXPECT_TRUE(QTest::qWaitFor([&] { return older == 2; }, 5000)) << "the grab stayed for the older registration";
    EXPECT_EQ(newer, 1);

    test::run(manager.unregister(QStringLiteral("older")));
    XDestroyWindow(display, other);
    XCloseDisplay(display);
}

} // namespace
