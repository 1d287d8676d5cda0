#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <set>
#include <string>

namespace ptsl_sim {

using Json = nlohmann::ordered_json;

struct SimReply
{
    std::optional<std::string> body;
    std::optional<std::string> error;
};

/** A command number from its number or its name; -1 when unknown. */
int commandNumber(const QString &nameOrNumber);
/** The name of a command number, or its number as text. */
std::string commandName(int command);

/**
 * What Pro Tools keeps of one open session, as far as the scripting commands see it: the
 * session's name, path and format, its tracks (type, folder, colour, selection, solo, mute,
 * folder open state), clips, timeline selection, memory locations, mix destinations and
 * the files bounced so far. Not thread-safe; the server serialises calls.
 */
class SimSession
{
public:
    /** `initial` is a session file's object; missing keys take defaults. */
    explicit SimSession(const Json &initial);

    SimReply handle(int command, const std::optional<std::string> &sessionId,
                    const std::optional<std::string> &body);

    /** Opens the session file at `path`, as Pro Tools does when told to open it; false when it cannot. */
    bool openFile(const std::string &path);

    /** The whole state, in the form of a session file plus the registered connections. */
    Json state() const;

private:
    Json handleCommand(int command, const Json &body);

    Json &track(const std::string &name);
    bool hasTrack(const std::string &name) const;
    Json trackForReply(const Json &track) const;

    Json getTrackList(const Json &body);
    void selectTracksByName(const Json &body);
    void importAudio(const Json &body);
    Json exportMix(const Json &body);
    void openSession(const Json &body);

    Json _session;
    std::set<std::string> _connections;
};

/** A track object with every key filled in; a track without an id gets a new one. */
Json normalisedTrack(const Json &track);
/** A session object with every key filled in. */
Json normalisedSession(const Json &session);

} // namespace ptsl_sim
