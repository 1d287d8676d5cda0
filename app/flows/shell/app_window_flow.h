#pragma once

#include "platform/hot_key_manager.h"

#include <QString>

#include <QCoro/QCoroTask>

class QObject;

namespace cadro {

/**
 * The root window's own steps over the platform's window and hot keys. Each step looks the
 * facility up when it runs: a step may outlive the root that started it.
 */
class AppWindowFlow
{
public:
    static const QString quitHotKeyId;
    static const QString killSwitchHotKeyId;

    /** Keeps a close from ending the app (it only hides), then focuses, centres and shows the window. */
    static QCoro::Task<> initWindow();
    /** Cmd+Q runs `quitKey`, Cmd+Ctrl+F `killSwitchKey`: in-app keys of `owner`. */
    static QCoro::Task<> addHotKeys(QObject *owner, HotKeyHandler quitKey, HotKeyHandler killSwitchKey);
    /** Lets both keys go without waiting. */
    static void releaseHotKeys();
    /** Ends the app despite the close prevention. */
    static QCoro::Task<> quit();
    static QCoro::Task<> show();
    static QCoro::Task<> hide();
};

} // namespace cadro
