#pragma once

#include "core/json_fwd.h"

#include <QLabel>

class QToolButton;

namespace cadro {

/**
 * A name on a chip of its colour; a press emits `pressed`. A name longer than the chip's room is
 * shortened in its middle, where names of one session differ least, and shown whole in a tool tip.
 */
class NameChip : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString fullText READ fullText)
public:
    NameChip(const QString &name, Argb color, QWidget *parent);

    QString fullText() const { return _name; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _name;
};

/** Shift held: a click selects a range. */
bool shiftHeld();
/** The picker's white text, as plain text. */
QLabel *pickerText(const QString &text, QWidget *parent, int size = 13, bool bold = false);
/** The fold arrow of a header: down while open; the header connects its `clicked`. */
QToolButton *foldArrow(bool open, QWidget *parent);
void showFolded(QToolButton *arrow, bool open);
/** A header's box of the header height. */
QWidget *headerBox(QWidget *parent, const char *name);

} // namespace cadro
