#pragma once

#include "core/app_container.h"
#include "core/change_notifier.h"
#include "core/daw.h"
#include "core/json_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace cadro {

/** A track whose solo (or mute) button Cadro switched, and how the button stood before. */
struct SwitchedTrack
{
    QString name;
    bool was = false;

    bool operator==(const SwitchedTrack &) const = default;
};

/**
 * One switch Cadro made for a bounce: solo (or mute) buttons of tracks in one session or project,
 * which the bounce switches back after its file.
 */
struct SoloChange
{
    /** Given by the record. */
    int id = 0;
    Daw daw = Daw::ProTools;
    /** The session's (or Logic Pro project's) name; "" when Cadro did not know it. */
    QString session;
    /** Its file; "" when Cadro did not know it. */
    QString sessionPath;
    /** Solo buttons, else mute buttons. */
    bool solo = true;
    std::vector<SwitchedTrack> tracks;

    QStringList names() const;
    bool operator==(const SoloChange &) const = default;
};

/** The preference key the record stands under while it holds anything. */
inline constexpr auto soloRecordKey = "soloRecord";

/**
 * What Cadro switched in a DAW's session and has not switched back yet, kept in the preference
 * store from before each switch until it is undone: a quit, or a start after Cadro was killed,
 * puts back what is left. A stored record that cannot be read is left where it is and counts as
 * empty until a new switch writes the record anew.
 */
class SoloRecord : public ChangeNotifier
{
    Q_OBJECT
public:
    /** The switches not undone, an earlier run's included (read from the store at the first use). */
    const std::vector<SoloChange> &changes();
    /**
     * Records a switch before it is made, in the store at once; its id. Refused with Quitting once
     * the record is frozen: nothing new may be switched while the quit puts things back.
     */
    int add(SoloChange change);
    /**
     * These tracks were switched back: each leaves the newest change of that DAW and button that
     * holds it (the session's name may have been read differently meanwhile); a change left
     * without tracks goes.
     */
    void switchedBack(Daw daw, bool solo, const QStringList &names);
    /** The change was put back, or the user told about it. */
    void drop(int id);

    /** From now on add() refuses; for the quit. */
    void freeze();
    bool frozen() const { return _frozen; }
    /** Throws Quitting when frozen. */
    void refuseWhenFrozen() const;

    /** Counts a switch being sent to the DAW while it lives; the record notifies when the last ends. */
    class Switching
    {
    public:
        explicit Switching(SoloRecord &record);
        ~Switching();
        Switching(const Switching &) = delete;
        Switching &operator=(const Switching &) = delete;

    private:
        SoloRecord &_record;
    };
    /** Switches being sent now. */
    int switching() const { return _switching; }

    /** The stored form: {"changes": [...]}. */
    static Json toJson(const std::vector<SoloChange> &changes);
    /** None when `stored` is not a record; a change without its DAW, button or tracks is left out. */
    static std::optional<std::vector<SoloChange>> fromJson(const Json &stored);

private:
    void load();
    void store();

    bool _loaded = false;
    std::vector<SoloChange> _changes;
    int _nextId = 1;
    bool _frozen = false;
    int _switching = 0;
};

inline const Provider<SoloRecord> soloRecordProvider{"soloRecordProvider", buildDefault<SoloRecord>};

} // namespace cadro
