#pragma once

#include "core/change_notifier.h"

#include <QString>

namespace cadro {

/** The editable text behind a text field; the field follows it and writes back to it. */
class TextController : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit TextController(QString initial = {})
        : text(std::move(initial))
    {
    }

    void setText(QString value)
    {
        text = std::move(value);
        notifyListeners();
    }

    QString text;
};

/** Focus of one text field: the field takes focus when asked and reports it here. */
class FocusNode : public ChangeNotifier
{
    Q_OBJECT
public:
    void requestFocus()
    {
        hasFocus = true;
        notifyListeners();
    }
    void unfocus()
    {
        hasFocus = false;
        notifyListeners();
    }

    bool hasFocus = false;
};

/** A scroll position shared by two lists, so each opens where the other was left. */
class ScrollController : public ChangeNotifier
{
    Q_OBJECT
public:
    void jumpTo(int value)
    {
        offset = value;
        notifyListeners();
    }

    int offset = 0;
};

} // namespace cadro
