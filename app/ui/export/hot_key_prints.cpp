/*
 * Each print shortcut builds a fresh HotKeyPrintFlow over the container and awaits one of its four
 * entry points: grouped or individual files, each either directly or from a chosen DAW. The flow
 * gets a callback that opens the no-session dialog over the weakly held `screen`.
 */
#include "ui/export/hot_key_prints.h"

#include "ui/sessions/session_dialogs.h"

namespace cadro {

namespace {

HotKeyPrintFlow flowFor(QPointer<QWidget> screen, AppContainer &ref)
{
    // `ref` is captured by reference, so the container must outlive the flow and anything it
    // starts.
    return HotKeyPrintFlow(ref, [screen, &ref] { sessionDialogNone(screen, ref); });
}

} // namespace

QCoro::Task<> createCustomPrintFromShortcut(QPointer<QWidget> screen, AppContainer &ref, bool isSetSoloExport)
{
    HotKeyPrintFlow flow = flowFor(screen, ref);
    co_await flow.grouped(isSetSoloExport);
}

QCoro::Task<> createCustomPrintFromShortcutLogic(QPointer<QWidget> screen, AppContainer &ref, bool isSetSoloExport)
{
    HotKeyPrintFlow flow = flowFor(screen, ref);
    co_await flow.groupedFromChosenDaw(isSetSoloExport);
}

QCoro::Task<> createCustomPrintFromShortcutMultipleFiles(QPointer<QWidget> screen, AppContainer &ref)
{
    HotKeyPrintFlow flow = flowFor(screen, ref);
    co_await flow.individual();
}

QCoro::Task<> createCustomPrintFromShortcutMultipleFilesLogic(QPointer<QWidget> screen, AppContainer &ref)
{
    HotKeyPrintFlow flow = flowFor(screen, ref);
    co_await flow.individualFromChosenDaw();
}

} // namespace cadro
