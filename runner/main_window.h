#pragma once

#include <QMainWindow>

namespace cadro {

class Platform;

/** The one window of the app; App fills, sizes and shows it. */
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(Platform &platform);
};

} // namespace cadro
