#pragma once

#include "core/cadro_session.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

class QVBoxLayout;

namespace cadro {

class AppContainer;

/**
 * The export queue panel at the top of the export workspace: hidden while the queue is empty,
 * 20 points collapsed, 40 × n + 90 expanded. Rows recall (double click or menu) or delete their
 * entry; the panel's menu prints the whole queue or empties it.
 */
class BatchSessions : public QWidget
{
    Q_OBJECT
public:
    explicit BatchSessions(AppContainer &ref, QWidget *parent = nullptr);
    ~BatchSessions() override;

    bool isExpanded() const { return _isExpanded; }
    /** A tap on the header outside its buttons. */
    void toggle();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();
    QWidget *buildRow(int index, const CadroSessionRef &entry);

    AppContainer &_ref;
    bool _isExpanded = false;
    std::vector<CadroSessionRef> _sessions;
    QVBoxLayout *_layout;
    std::uint64_t _listener = 0;
};

} // namespace cadro
