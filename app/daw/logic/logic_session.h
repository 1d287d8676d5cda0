#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

inline constexpr auto logicEnglishOnlyText = "To use Cadro!, make sure Logic Pro is set to English.";

/**
 * Logs the title of Logic Pro's project window; without one, shows the English-language
 * dialog when the window's title is Spanish, French or German, then logs "execution error".
 */
QString logicTitleScript();
/** Logs the AXDocument attribute (the project's file URL) of the project window. */
QString logicProjectPathScript();
/** Logs "true" when Logic Pro shows a project window, else "false". */
QString logicProjectWindowScript();
/** Clicks File > New. */
QString logicNewProjectScript();
/** Brings Logic Pro to the front and types Command and `key`. */
QString logicCommandKeyScript(const QString &key);

/** The project path of an AXDocument reading: trimmed, without "file://", percent-decoded, one trailing "/" dropped. */
QString logicProjectPathOf(const QString &log);
/** The folder that holds `projectPath`: the path less its last "/"-separated part. */
QString parentFolderOf(const QString &projectPath);

/** The project name from the project window's title, or "" when none shows or the probe fails. */
QCoro::Task<QString> getLogicSessionName();
/** Stores the project name when a project window shows; answers whether one does. */
QCoro::Task<bool> setLogicSessionName(AppContainer &container);
/** Whether a project window shows; stores the Logic Pro closed-session name when none does. */
QCoro::Task<bool> setLogicProSessionInfo(AppContainer &container);

/**
 * Stores the project's path as the session path and the folder that holds the project as the
 * export destination. Answers whether a path was read; a failed read changes nothing.
 */
QCoro::Task<bool> getLogicProjectPath(AppContainer &container);

/** Whether Logic Pro shows a project window. */
QCoro::Task<bool> checkLogicRunning();
/** Starts Logic Pro (under either of its names) and asks it for a new project. */
QCoro::Task<> newLogicSession();
/** Opens the project at `projectPath`; the outcome is not read. */
QCoro::Task<> openProjectLogic(QString projectPath);
/** Saves and closes the project window; answers whether the close keystroke ran. */
QCoro::Task<bool> closeLogic();

} // namespace cadro
