// The real program under the X display: window, close-to-hide, a second start and Cmd+Q.

#include "support/standin_process.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace cadro::test;
using namespace std::chrono_literals;

namespace {

// Reaps the process whatever happens to the test.
struct ProcessGuard
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    ~ProcessGuard()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
};

class X11
{
public:
    X11()
        : display(XOpenDisplay(nullptr))
    {
    }
    ~X11()
    {
        if (display)
            XCloseDisplay(display);
    }

    // The top-level window of `pid` named "Cadro", or 0.
    Window windowOf(qint64 pid)
    {
        Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(display, root, &root, &parent, &children, &count))
            return 0;
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
        for (unsigned int i = 0; i < count && !found; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            if (pidAtom != 0
                && XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                      &after, &data) == Success
                && data) {
                const unsigned long windowPid = *reinterpret_cast<unsigned long *>(data);
                XFree(data);
                char *name = nullptr;
                if (windowPid == static_cast<unsigned long>(pid) && XFetchName(display, children[i], &name) && name) {
                    if (QByteArray(name) == "Cadro")
                        found = children[i];
                    XFree(name);
                }
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    bool isViewable(Window window)
    {
        XWindowAttributes attributes;
        return window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
    }

    QSize size(Window window)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        return {attributes.width, attributes.height};
    }

    QSize minimumSize(Window window)
    {
        XSizeHints hints;
        long supplied = 0;
        if (!XGetWMNormalHints(display, window, &hints, &supplied) || !(hints.flags & PMinSize))
            return {};
        return {hints.min_width, hints.min_height};
    }

    // What the close button does: the window manager's delete request.
    void requestClose(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }

    void pressCtrl(Window window, KeySym sym)
    {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        for (int type : {KeyPress, KeyRelease}) {
            XEvent event{};
            event.xkey.type = type;
            event.xkey.display = display;
            event.xkey.window = window;
            event.xkey.root = DefaultRootWindow(display);
            event.xkey.time = CurrentTime;
            event.xkey.same_screen = True;
            event.xkey.state = ControlMask;
            event.xkey.keycode = XKeysymToKeycode(display, sym);
            XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        }
        XFlush(display);
    }

    Display *display;
};

TEST(CadroProcess, WindowHidesOnCloseComesBackOnSecondStartAndQuitsOnCmdQ)
{
    X11 x;
    ASSERT_NE(x.display, nullptr) << "this test needs an X display";

    TempFolder folder;
    StandinProcess analytics(QStringLiteral("analytics_sim"), {QStringLiteral("--out"), folder.file("events.jsonl")});
    const QString prefs = folder.file(QStringLiteral("prefs.ini"));
    {
        QFile file(prefs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[settings]\nbackendUrl=http://127.0.0.1:9\nanalyticsHost=" + analytics.address().toUtf8()
                   + "\nanalyticsKey=test\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // In a folder only this user can enter (the test's own), as the program insists.
    env.insert(QStringLiteral("CADRO_INSTANCE"), folder.file(QStringLiteral("cadro.sock")));
    env.insert(QStringLiteral("CADRO_PREFERENCES"), prefs);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("cadro.*.debug=true"));
    // No secret service here: the session store fails fast instead of waiting on the bus.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    ProcessGuard first;
    first.process->setProcessEnvironment(env);
    first.process->start(QStringLiteral(CADRO_RUNNER), {});
    ASSERT_TRUE(first.process->waitForStarted(10000));
    QString output;
    auto collect = [&] {
        output += QString::fromUtf8(first.process->readAllStandardError());
        return output;
    };

    Window window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = x.windowOf(first.process->processId());
        return x.isViewable(window);
    }, 15s)) << collect().toStdString();
    EXPECT_EQ(x.size(window), QSize(771, 823));
    EXPECT_EQ(x.minimumSize(window), QSize(771, 823));
    // The settings file pointed the analytics client at the stand-in: the root route is its first screen view.
    EXPECT_TRUE(waitUntil([&] {
        QFile events(folder.file("events.jsonl"));
        return events.open(QIODevice::ReadOnly) && events.readAll().contains("root ('/')");
    }, 15s)) << collect().toStdString();

    // The close button only hides; the program goes on.
    x.requestClose(window);
    ASSERT_TRUE(waitUntil([&] { return !x.isViewable(window); }, 15s)) << collect().toStdString();
    EXPECT_EQ(first.process->state(), QProcess::Running);

    // A second start brings the window back, hands the link over and ends.
    ProcessGuard second;
    second.process->setProcessEnvironment(env);
    second.process->start(QStringLiteral(CADRO_RUNNER), {QStringLiteral("cadro://signin?token=refresh-xyz")});
    ASSERT_TRUE(second.process->waitForFinished(15000));
    EXPECT_EQ(second.process->exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return x.isViewable(window); }, 15s)) << collect().toStdString();
    EXPECT_TRUE(waitUntil([&] { return collect().contains(QStringLiteral("Link received: cadro://signin")); }, 15s))
        << output.toStdString();
    EXPECT_FALSE(collect().contains(QStringLiteral("refresh-xyz")));
    EXPECT_EQ(first.process->state(), QProcess::Running) << "still there after the close and the second start";

    // Closed and at once reopened (as a second start asks, without its start-up time): the window
    // comes back before the window system's focus change has settled, and its keys still act.
    x.requestClose(window);
    ASSERT_TRUE(waitUntil([&] { return !x.isViewable(window); }, 15s)) << collect().toStdString();
    {
        QLocalSocket reopen;
        reopen.connectToServer(env.value(QStringLiteral("CADRO_INSTANCE")));
        ASSERT_TRUE(reopen.waitForConnected(5000));
        reopen.write("reopen\n");
        ASSERT_TRUE(reopen.waitForBytesWritten(5000));
        reopen.disconnectFromServer();
    }
    ASSERT_TRUE(waitUntil([&] { return x.isViewable(window); }, 15s)) << collect().toStdString();

    // Cmd+Q ends it even though close is prevented.
    ASSERT_TRUE(waitUntil([&] {
        x.pressCtrl(window, XK_q);
        return first.process->waitForFinished(300);
    }, 15s)) << collect().toStdString();
    EXPECT_EQ(first.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process->exitCode(), 0);
}

} // namespace
