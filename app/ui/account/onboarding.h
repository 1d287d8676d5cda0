#pragma once

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedWidget;
class QTimer;

namespace cadro {

class AppContainer;

/**
 * Four pages a new user sees once: welcome, the choice of workspace, the test material and
 * a short loading page, after which the chosen workspace replaces every screen.
 */
class Onboarding : public QWidget
{
    Q_OBJECT
public:
    explicit Onboarding(AppContainer &container, QWidget *parent = nullptr);
    ~Onboarding() override;

    int currentPage() const { return _currentPage; }
    QString preferredModule() const { return _preferredModule; }
    static constexpr int pageCount = 4;

    void goToPage(int index);

private:
    void onPageChanged(int index);
    void _startAutoFinishTimer();
    void cancelAutoFinishTimer();
    void finish();
    QCoro::Task<> download();
    QWidget *makePage(int index);

    AppContainer &_container;
    int _currentPage = 0;
    QString _preferredModule = QStringLiteral("no choice");
    QStackedWidget *_pageController;
    QPointer<QTimer> _autoFinishTimer;
};

} // namespace cadro
