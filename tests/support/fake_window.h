#pragma once

#include "platform/desktop_notifier.h"
#include "platform/hot_key_manager.h"
#include "platform/window_manager.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace cadro::test {

/** Calls of the fakes below, in order, as "facility.call" texts. */
using CallLog = std::shared_ptr<QStringList>;

/** A window manager that records its calls and keeps the content widget. */
class FakeWindowManager : public WindowManager
{
public:
    explicit FakeWindowManager(CallLog log)
        : _log(std::move(log))
    {
    }
    ~FakeWindowManager() override { delete content; }

    void ensureInitialized() override { record("window.ensureInitialized"); }
    QCoro::Task<> waitUntilReadyToShow(WindowOptions given) override
    {
        options = given;
        record("window.waitUntilReadyToShow");
        co_return;
    }
    QCoro::Task<> show() override
    {
        visible = true;
        record("window.show");
        co_return;
    }
    QCoro::Task<> hide() override
    {
        visible = false;
        record("window.hide");
        co_return;
    }
    QCoro::Task<> focus() override
    {
        record("window.focus");
        co_return;
    }
    QCoro::Task<> center() override
    {
        record("window.center");
        co_return;
    }
    QCoro::Task<> setPreventClose(bool prevent) override
    {
        preventClose = prevent;
        record(prevent ? "window.setPreventClose(true)" : "window.setPreventClose(false)");
        co_return;
    }
    QCoro::Task<> close() override
    {
        record("window.close");
        if (preventClose)
            emit closeRequested();
        co_return;
    }
    QCoro::Task<> destroy() override
    {
        destroyed = true;
        record("window.destroy");
        co_return;
    }
    bool isVisible() const override { return visible; }
    void setContent(QWidget *widget) override
    {
        delete content;
        content = widget;
        record("window.setContent");
    }

    WindowOptions options;
    bool visible = false;
    bool preventClose = false;
    bool destroyed = false;
    QPointer<QWidget> content;

private:
    void record(const char *call) { _log->append(QString::fromLatin1(call)); }
    CallLog _log;
};

/** A hot-key registry that records and lets a test press a registered key. */
class FakeHotKeyManager : public HotKeyManager
{
public:
    explicit FakeHotKeyManager(CallLog log)
        : _log(std::move(log))
    {
    }

    QCoro::Task<> registerHotKey(HotKey hotKey, HotKeyHandler keyDown, HotKeyHandler) override
    {
        _log->append(QStringLiteral("hotkeys.register(%1)").arg(hotKey.identifier));
        keys[hotKey.identifier] = {hotKey, std::move(keyDown)};
        co_return;
    }
    QCoro::Task<> unregister(QString identifier) override
    {
        keys.erase(identifier);
        co_return;
    }
    QCoro::Task<> unregisterAll() override
    {
        _log->append(QStringLiteral("hotkeys.unregisterAll"));
        keys.clear();
        co_return;
    }

    /** Runs the key-down handler of the key; the task fails when none is registered. */
    QCoro::Task<> press(QString identifier)
    {
        auto it = keys.find(identifier);
        if (it == keys.end())
            throw std::runtime_error("no such hot key");
        co_await it->second.second();
    }

    std::map<QString, std::pair<HotKey, HotKeyHandler>> keys;

private:
    CallLog _log;
};

/** Notifications that are only recorded. */
class FakeDesktopNotifier : public DesktopNotifier
{
public:
    explicit FakeDesktopNotifier(CallLog log)
        : _log(std::move(log))
    {
    }
    void setup(QString appName) override { _log->append(QStringLiteral("notifications.setup(%1)").arg(appName)); }
    QCoro::Task<> show(QString title, QString body) override
    {
        shown.append(title + u'|' + body);
        co_return;
    }
    QCoro::Task<> show(QString id, QString title, QString body) override
    {
        shown.append(title + u'|' + body);
        idCalls.append(QStringLiteral("show ") + title + u'|' + body);
        ids.insert(id);
        record(QStringLiteral("show ") + id + QStringLiteral(": ") + title + u'|' + body);
        co_return;
    }
    QCoro::Task<> close(QString id) override
    {
        idCalls.append(QStringLiteral("close"));
        ids.insert(id);
        record(QStringLiteral("close ") + id);
        co_return;
    }

    /** Every notification shown, as "title|body". */
    QStringList shown;
    /** The calls by id, in order: "show title|body" and "close". */
    QStringList idCalls;
    /** Every id those calls named. */
    QSet<QString> ids;
    /** The calls by id with their id, in order: "show ID: title|body" and "close ID". */
    QStringList byId;
    /** Told each of those calls as it happens, to put it in a wider order. */
    std::function<void(const QString &)> observer;

private:
    void record(const QString &call)
    {
        byId.append(call);
        if (observer)
            observer(call);
    }

    CallLog _log;
};

} // namespace cadro::test
