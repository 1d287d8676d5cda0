#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;

namespace cadro {

class AppContainer;
class HomeState;
struct HomePresenter;
class WaveForms;

/**
 * The import start screen: the left rail, the top bar, the queued import sessions and a body
 * that takes dropped or picked audio files and then shows the track list. Its work lives in
 * HomeState; the screen only draws it and opens the dialogs the state asks for.
 */
class Home : public QWidget
{
    Q_OBJECT
public:
    Home(bool openSessionDialog, AppContainer &container, QWidget *parent = nullptr);

    HomeState &state() const { return *_state; }
    /** The track list's place. */
    WaveForms *trackList() const { return _trackList; }
    /** The body, where files are dropped. */
    QWidget *body() const { return _body; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *_buildPrompt();
    QWidget *_buildBottomBar();
    void rebuild();
    void placeLayers();
    HomePresenter presenter();

    AppContainer &_ref;
    HomeState *_state;
    QWidget *_panel = nullptr;
    QWidget *_appBar = nullptr;
    bool _appBarServerRunning = false;
    QWidget *_body = nullptr;
    QWidget *_skeleton = nullptr;
    std::vector<QWidget *> _placeholderRows;
    QWidget *_dropTint = nullptr;
    QWidget *_prompt = nullptr;
    QWidget *_ready = nullptr;
    QWidget *_loading = nullptr;
    QWidget *_authorization = nullptr;
    QWidget *_portTaken = nullptr;
    QLabel *_portTakenLine = nullptr;
    WaveForms *_trackList = nullptr;
    QWidget *_bottomBar = nullptr;
    QLabel *_statusLine = nullptr;
    QLabel *_unreadableLine = nullptr;
    QLabel *_notAudioLine = nullptr;
    QWidget *_readingBadge = nullptr;
    QWidget *_sessionChanged = nullptr;
};

} // namespace cadro
