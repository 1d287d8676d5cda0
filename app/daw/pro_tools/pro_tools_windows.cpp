/*
 * Runs UI scripts on Pro Tools' windows, views, track height and sessions. Nearly all of them run
 * through runUnchecked, so a failing script completes as if it had worked. hasProToolsWindowOpen
 * is the one that reads a result, from the exit code and the log. closeScrollToViewSteps and
 * trackHeightScript return script text only, so that other scripts can embed the steps. The
 * matching Task functions run them.
 */
#include "daw/pro_tools/pro_tools_windows.h"

#include "daw/pro_tools/pro_tools_ui_script.h"
#include "platform/apple_script.h"

#include <QtGlobal>

namespace cadro {

namespace {

QString choose(const QString &menu, const QString &item)
{
    // Indented by two tabs, to match the bodies that proToolsUiScript wraps.
    return QStringLiteral("\t\tclick ") + proToolsMenuItem(menu, item) + QLatin1Char('\n');
}

// Its exit code and output are not read: a failed step only means Pro Tools was not there.
QCoro::Task<> runUnchecked(QString script)
{
    co_await AppleScriptRunner().run(std::move(script));
}

// One Control-Option-arrow step of the track height.
QString heightStep(int keyCode)
{
    // Holds Control and Option with explicit key down and key up around the arrow's key code.
    return QStringLiteral("\t\t\tkey down control\n"
                          "\t\t\tkey down option\n"
                          "\t\t\tkey code %1\n"
                          "\t\t\tkey up option\n"
                          "\t\t\tkey up control\n")
        .arg(keyCode);
}

} // namespace

QCoro::Task<> setEditView()
{
    co_await runUnchecked(proToolsUiScript(choose(QStringLiteral("Window"), QStringLiteral("Edit"))));
}

QCoro::Task<> setMixView()
{
    co_await runUnchecked(proToolsUiScript(choose(QStringLiteral("Window"), QStringLiteral("Mix"))));
}

QString closeScrollToViewSteps()
{
    // Any error (a value that is no text, a dialog without "Cancel") ends the steps quietly.
    return QStringLiteral(R"(		try
			repeat with aDialog in (every window whose subrole is "AXDialog")
				set elementValues to value of every UI element of aDialog
				repeat with elementValue in elementValues
					if (elementValue as text) contains "Scroll To Track:" then
						click button "Cancel" of aDialog
						exit repeat
					end if
				end repeat
			end repeat
		end try
)");
}

QCoro::Task<> closeScrollToView()
{
    co_await runUnchecked(proToolsUiScript(closeScrollToViewSteps()));
}

QCoro::Task<> closeProToolsWindow(QString title)
{
    const QString body = QStringLiteral(R"(		repeat with aWindow in every window
			if title of aWindow contains %1 then
				click (first button of aWindow whose role description is "close button")
				exit repeat
			end if
		end repeat
)")
                             .arg(appleScriptString(title));
    co_await runUnchecked(proToolsUiScript(body));
}

QCoro::Task<bool> hasProToolsWindowOpen(QString title)
{
    const QString body = QStringLiteral(R"(		repeat with aWindow in every window
			if title of aWindow contains %1 then
				log "True"
				exit repeat
			else
				log "False"
			end if
		end repeat
)")
                             .arg(appleScriptString(title));
    const ScriptResult result = co_await AppleScriptRunner().run(proToolsUiScript(body));
    // Before the match, the loop logs "False" for each window, and "True" for the match itself.
    // For example, windows "Mix: s" and "Edit: s" searched for "Edit" log False and then True, so
    // any "True" in the log counts.
    co_return result.exitCode == 0 && result.log.contains(QLatin1String("True"));
}

QCoro::Task<> openColorPalette()
{
    // The extra tab, added to choose's two, indents the click inside the if.
    co_await runUnchecked(proToolsUiScript(QStringLiteral("\t\tif not (exists window \"Color Palette\") then\n")
                                           + QLatin1Char('\t') + choose(QStringLiteral("Window"), QStringLiteral("Color Palette"))
                                           + QStringLiteral("\t\tend if\n")));
}

QCoro::Task<> closeProToolsColorPalette()
{
    co_await runUnchecked(proToolsUiScript(QStringLiteral("\t\tif exists window \"Color Palette\" then\n")
                                           + QLatin1Char('\t') + choose(QStringLiteral("Window"), QStringLiteral("Color Palette"))
                                           + QStringLiteral("\t\tend if\n")));
}

QCoro::Task<> tracksToWindow()
{
    // Activation is needed because key codes go to the frontmost application.
    co_await runUnchecked(proToolsUiScript(QStringLiteral("\t\tkey code 0 using {option down}\n"
                                                          "\t\tkey code 125 using {control down, option down, command down}\n"),
                                           true));
}

QString trackHeightScript(int count)
{
    // Negative counts would read as "repeat -1 times"; zero says the same and reads plainly.
    const QString body = QStringLiteral("\t\trepeat 8 times\n") + heightStep(125) + QStringLiteral("\t\tend repeat\n")
                         + QStringLiteral("\t\tdelay 0.1\n")
                         + QStringLiteral("\t\trepeat %1 times\n").arg(qMax(count, 0)) + heightStep(126)
                         + QStringLiteral("\t\tend repeat\n");
    return proToolsUiScript(body, true);
}

QCoro::Task<> setTrackHeight(int count)
{
    co_await runUnchecked(trackHeightScript(count));
}

QCoro::Task<> newSession()
{
    co_await runUnchecked(proToolsUiScript(choose(QStringLiteral("File"), QStringLiteral("New..."))));
}

QCoro::Task<> closeSession()
{
    // Without unsaved changes there is no save prompt: clicking "Save" fails and ends the script.
    co_await runUnchecked(proToolsUiScript(choose(QStringLiteral("File"), QStringLiteral("Close Session"))
                                           + QStringLiteral("\t\tclick button \"Save\" of (first window whose title is \"\")\n")
                                           + choose(QStringLiteral("File"), QStringLiteral("New..."))));
}

} // namespace cadro
