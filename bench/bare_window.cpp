// The yardstick of the start-up benchmark: an empty Qt Widgets window of Cadro's size, built
// with the same compiler, flags and Qt as Cadro.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(771, 823);
    window.show();
    return QApplication::exec();
}
