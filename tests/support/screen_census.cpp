/*
 * Tells which widget classes a test run has shown and which faults the shown windows have.
 * `widgetClassesIn` reads source text for class declarations and keeps those deriving, directly or
 * through other declared classes, from a known Qt widget class; `widgetClassOf` names a live
 * widget's dynamic class the same short way, so the two sets can be compared.
 * `ScreenCensus::record` adds the class of every visible widget in every shown window to `_seen`,
 * so calling it once per screen collects them all. `check` joins the unreadable parts of one
 * window, its dialogs' control mismatches and the faults of the other shown windows; `savePicture`
 * draws all shown windows into one image.
 */
#include "support/screen_census.h"

#include "support/control_checks.h"
#include "support/render_checks.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <typeinfo>

namespace cadro::test {

namespace {

// A scanned class counts as a widget only if its base is in this set or is itself a scanned widget
// class.
const QSet<QString> qtWidgetBases{
    QStringLiteral("QWidget"),        QStringLiteral("QFrame"),         QStringLiteral("QLabel"),
    QStringLiteral("QDialog"),        QStringLiteral("QLineEdit"),      QStringLiteral("QAbstractButton"),
    QStringLiteral("QPushButton"),    QStringLiteral("QToolButton"),    QStringLiteral("QCheckBox"),
    QStringLiteral("QRadioButton"),   QStringLiteral("QComboBox"),      QStringLiteral("QListView"),
    QStringLiteral("QListWidget"),    QStringLiteral("QTreeView"),      QStringLiteral("QTableView"),
    QStringLiteral("QScrollArea"),    QStringLiteral("QAbstractScrollArea"), QStringLiteral("QMenu"),
    QStringLiteral("QSlider"),        QStringLiteral("QAbstractSlider"), QStringLiteral("QTabWidget"),
    QStringLiteral("QTabBar"),        QStringLiteral("QStackedWidget"), QStringLiteral("QTextEdit"),
    QStringLiteral("QPlainTextEdit"), QStringLiteral("QProgressBar"),   QStringLiteral("QSpinBox"),
    QStringLiteral("QDoubleSpinBox"), QStringLiteral("QSplitter"),      QStringLiteral("QMainWindow"),
    QStringLiteral("QGroupBox"),      QStringLiteral("QScrollBar"),     QStringLiteral("QDialogButtonBox"),
};

// Qt bases that are known not to be widgets, so they are not reported as unknown.
const QSet<QString> qtOtherBases{
    QStringLiteral("QObject"),           QStringLiteral("QAbstractListModel"), QStringLiteral("QAbstractItemModel"),
    QStringLiteral("QAbstractTableModel"), QStringLiteral("QStyledItemDelegate"), QStringLiteral("QItemDelegate"),
    QStringLiteral("QProxyStyle"),       QStringLiteral("QCommonStyle"),       QStringLiteral("QValidator"),
    QStringLiteral("QSortFilterProxyModel"), QStringLiteral("QEvent"),       QStringLiteral("QLayout"),
    QStringLiteral("QIconEngine"),       QStringLiteral("QSyntaxHighlighter"),
};

// Drops any namespace qualifier: "ui::Panel" gives "Panel", a name without "::" stays whole.
QString lastPart(const QString &name)
{
    const qsizetype at = name.lastIndexOf(QLatin1String("::"));
    return at < 0 ? name : name.mid(at + 2);
}

} // namespace

QSet<QString> widgetClassesIn(const QString &folder, QStringList *unknownBases)
{
    // "class Name : public Base" (final and the access word optional); forward declarations and
    // "enum class" have no base and do not match.
    static const QRegularExpression declaration(
        QStringLiteral(R"((?<!enum )\bclass\s+(\w+)\s*(?:final\s*)?:\s*(?:public\s+|protected\s+|private\s+)?([\w:]+))"));
    std::map<QString, QString> bases;
    QDirIterator files(folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = declaration.globalMatch(text); match.hasNext();) {
            const auto found = match.next();
            // Only the first base is captured; a class declared in several files keeps the base of
            // the last match read.
            bases[found.captured(1)] = lastPart(found.captured(2));
        }
    }
    QSet<QString> widgets;
    // Repeats until a pass adds nothing, since the map is ordered by name, not by inheritance.
    // With Alpha : Zed and Zed : QFrame, the first pass adds only Zed, the second adds Alpha, and
    // the third adds nothing and ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &[name, base] : bases) {
            if (!widgets.contains(name) && (qtWidgetBases.contains(base) || widgets.contains(base))) {
                widgets.insert(name);
                grew = true;
            }
        }
    }
    if (unknownBases) {
        for (const auto &[name, base] : bases) {
            // A base counts as a Qt class when it is "Q" followed by an uppercase letter.
            const bool qt = base.size() > 1 && base.startsWith(QLatin1Char('Q')) && base.at(1).isUpper();
            if (qt && !qtWidgetBases.contains(base) && !qtOtherBases.contains(base))
                *unknownBases << name + QStringLiteral(": ") + base;
        }
    }
    return widgets;
}

QString widgetClassOf(const QWidget &widget)
{
    // `typeid` on a reference to a polymorphic object gives its dynamic type. The demangled buffer
    // is allocated with malloc and freed by `std::free`; if demangling fails, the mangled name is
    // used.
    const char *mangled = typeid(widget).name();
    int status = 0;
    const std::unique_ptr<char, void (*)(void *)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return lastPart(QString::fromLatin1(status == 0 && readable ? readable.get() : mangled));
}

namespace {

QList<QWidget *> shownWindows()
{
    QList<QWidget *> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Tool tips are left out; every other visible top-level widget counts.
        if (window->isVisible() && window->windowType() != Qt::ToolTip)
            windows << window;
    }
    return windows;
}

void recordUnder(const QWidget &widget, QSet<QString> &seen)
{
    seen.insert(widgetClassOf(widget));
    for (const QObject *child : widget.children()) {
        // Child windows are skipped here because they are reached as top-level widgets of their
        // own.
        if (const auto *inner = qobject_cast<const QWidget *>(child); inner && inner->isVisible() && !inner->isWindow())
            recordUnder(*inner, seen);
    }
}

QString windowName(const QWidget &window)
{
    return window.objectName().isEmpty() ? widgetClassOf(window) : window.objectName();
}

} // namespace

void ScreenCensus::record()
{
    for (const QWidget *window : shownWindows())
        recordUnder(*window, _seen);
}

QStringList ScreenCensus::check(const QWidget &window) const
{
    QStringList faults = unreadableParts(window);
    // The controls of a dialog are the app's shared ones; a screen's bars have their own.
    for (const QDialog *dialog : window.findChildren<QDialog *>()) {
        if (dialog->isVisible())
            faults << mismatchedControls(*dialog);
    }
    for (const QWidget *other : shownWindows()) {
        if (other == &window)
            continue;
        // Where a menu lies is the window's check: a submenu rightly lies beside its menu.
        const QString prefix = windowName(*other) + QStringLiteral(": ");
        for (const QString &fault : unreadableParts(*other)) {
            // The suffix matches both the "reaches" and the "opens" messages, so only placement
            // faults of other windows are dropped.
            if (!fault.endsWith(QLatin1String("outside the window")))
                faults << prefix + fault;
        }
    }
    // Identical lines reported from several windows collapse into one, each kept in the place it
    // first appeared.
    faults.removeDuplicates();
    return faults;
}

void savePicture(const QWidget &window, const QString &file)
{
    // `grab` is not const, hence the cast. The other windows are painted over the picture at their
    // offset from this window's global origin, in the order they are listed; parts outside the
    // picture are cut off.
    QImage picture = const_cast<QWidget &>(window).grab().toImage();
    QPainter painter(&picture);
    const QPoint origin = window.mapToGlobal(QPoint());
    for (QWidget *other : shownWindows()) {
        if (other != &window)
            painter.drawPixmap(other->mapToGlobal(QPoint()) - origin, other->grab());
    }
    painter.end();
    picture.save(file);
}

} // namespace cadro::test
