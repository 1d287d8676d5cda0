#pragma once

#include <QIcon>
#include <QString>
#include <QToolButton>

#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace cadro {

/** One entry of a CadroPopupButton's menu. */
struct CadroPopupItem
{
    QString label;
    std::function<void()> onTap;
    std::optional<QIcon> icon;
};

/**
 * A button that opens a menu of entries 35 points below itself. With a label it shows the
 * label (cut with an ellipsis; a label longer than 24 characters is 160 points wide), then the
 * icon; without one, the icon alone.
 */
class CadroPopupButton : public QToolButton
{
    Q_OBJECT
public:
    CadroPopupButton(QIcon icon, std::optional<QString> label, std::vector<CadroPopupItem> items,
                     QWidget *parent = nullptr);

    const std::vector<CadroPopupItem> &items() const { return _items; }
    /** The menu as it is opened; the caller shows it. */
    QMenu *buildMenu(QWidget *parent) const;
    /** Runs the entry with this label, as choosing it in the menu does; false when there is none. */
    bool choose(const QString &label) const;

private:
    void openMenu();

    std::optional<QString> _label;
    std::vector<CadroPopupItem> _items;
};

} // namespace cadro
