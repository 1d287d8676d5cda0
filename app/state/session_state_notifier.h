#pragma once

#include "core/cadro_session.h"
#include "core/change_notifier.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace cadro {

/**
 * A queue of sessions in memory, worked through from the front. It holds each record as
 * given: copies, where a screen needs one, are the screen's to make.
 */
class SessionQueue : public ChangeNotifier
{
public:
    using List = std::vector<CadroSessionRef>;

    /** Puts the record in place of the first one with its path, else appends it. */
    void addSession(CadroSessionRef session)
    {
        const auto it = std::find_if(sessions->begin(), sessions->end(),
                                     [&](const CadroSessionRef &s) { return s->path == session->path; });
        if (it != sessions->end())
            *it = std::move(session);
        else
            sessions->push_back(std::move(session));
        notifyListeners();
    }

    /** An index outside the queue changes nothing and does not notify. */
    void removeAt(int index)
    {
        if (index < 0 || index >= static_cast<int>(sessions->size()))
            return;
        sessions->erase(sessions->begin() + index);
        notifyListeners();
    }

    /** A new empty list: holders of the old one keep its entries. */
    void clearSessions() { assignAndNotify(sessions, std::make_shared<List>()); }

    std::shared_ptr<List> sessions = std::make_shared<List>();
};

/** The sessions queued for import. */
class ImportSessionStateNotifier : public SessionQueue
{
};

/** The sessions queued for export. */
class ExportSessionStateNotifier : public SessionQueue
{
};

} // namespace cadro
