#pragma once

#include <QIcon>
#include <QString>
#include <QToolButton>

#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace cadro {

/**
 * A button that opens a menu of entries 35 points below itself. With a label it shows the
 * label (cut with an ellipsis; a label longer than 24 characters is 160 points wide), then the
 * icon; without one, the icon alone. Each entry is an action of the button; choosing it in the
 * menu emits its `triggered`.
 */
class CadroPopupButton : public QToolButton
{
    Q_OBJECT
public:
    CadroPopupButton(QIcon icon, std::optional<QString> label, QWidget *parent = nullptr);

    /** Adds an entry after the others, for the caller to connect. */
    QAction *addItem(const QString &label, const std::optional<QIcon> &icon = std::nullopt);
    const std::vector<QAction *> &items() const { return _items; }
    /** The menu as it is opened; the caller shows it. */
    QMenu *buildMenu(QWidget *parent) const;
    /** Triggers the entry with this label, as choosing it in the menu does; false when there is none. */
    bool choose(const QString &label) const;

private:
    void openMenu();

    std::optional<QString> _label;
    std::vector<QAction *> _items;
};

} // namespace cadro
