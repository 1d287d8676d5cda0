#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace cadro {

/**
 * The frame both session dialogs stand in: a dialog over the dimmed window with a title, a
 * close icon and a column of tiles. Only the close icon closes it (no Escape, no click
 * outside); it closes once; and a dialog whose owner is gone is rejected, as it would only
 * block the window.
 */
class SessionDialogFrame : public QObject
{
    Q_OBJECT
public:
    /** A new dialog named `objectName`, its tiles still to add. */
    SessionDialogFrame(const QString &objectName, QObject *parent);
    ~SessionDialogFrame() override;

    QDialog *dialog() const { return _dialog; }
    /** Opens the dialog through the navigator and waits until it closes. */
    QCoro::Task<int> show();
    QLabel *title() const { return _title; }
    QToolButton *closeIcon() const { return _close; }
    QWidget *tiles() const { return _tiles; }
    QVBoxLayout *tileColumn() const { return _tileColumn; }

    /** The line under the tiles that says why the last option failed; hidden while `text` is empty. */
    void showFailure(const QString &text);

    /** Closes the dialog, accepted, once; later calls do nothing. */
    void finish();
    /** The dialog is closed or gone. */
    bool ended() const { return _ended || !_dialog; }

signals:
    /** The dialog closed, whoever closed it. */
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QDialog> _dialog;
    QLabel *_title = nullptr;
    QToolButton *_close = nullptr;
    QWidget *_tiles = nullptr;
    QVBoxLayout *_tileColumn = nullptr;
    QLabel *_failure = nullptr;
    bool _ended = false;
};

} // namespace cadro
