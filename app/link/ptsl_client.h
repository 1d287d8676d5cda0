#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace cadro {

class PtslChannel;

/** A failed call on the channel itself (nothing listening, channel closed), with gRPC's own code. */
class PtslTransportError : public std::runtime_error
{
public:
    PtslTransportError(int code, const QString &codeName, const QString &message);
    /** gRPC's status code; 14 is UNAVAILABLE. */
    int code() const { return _code; }

protected:
    /** With `message` as the whole text. */
    PtslTransportError(int code, const std::string &message);

private:
    int _code;
};

/**
 * Pro Tools did not answer a call before its deadline (gRPC's DEADLINE_EXCEEDED). what() says it
 * as a producer reads it: "Pro Tools did not answer in N s", N the deadline in whole seconds.
 */
class PtslDeadlineExceeded : public PtslTransportError
{
public:
    explicit PtslDeadlineExceeded(std::chrono::milliseconds deadline);
    std::chrono::milliseconds deadline() const { return _deadline; }

private:
    std::chrono::milliseconds _deadline;
};

/**
 * Pro Tools refused a command. what() is the text as it came (the error JSON, after a prefix of
 * the command's own); refusal() is what the JSON says, for the screen.
 */
class PtslRefusal : public std::runtime_error
{
public:
    PtslRefusal(const QString &text, const QString &errorJson);
    const QString &refusal() const { return _refusal; }

private:
    QString _refusal;
};

/**
 * The message of a PTSL error JSON: its "command_error_message", else its "command_error_type",
 * else the text itself, trimmed.
 */
QString ptslRefusalMessage(const QString &errorJson);
/** The same of the error JSON `error`, read from the text `errorJson`. */
QString ptslRefusalMessage(const Json &error, const QString &errorJson);

/**
 * One connection to Pro Tools' scripting service: a plaintext gRPC channel and the session
 * id of the last registration. Every command is one unary call whose envelope carries a
 * JSON body; an error JSON in the reply becomes a PtslRefusal with that text. Calls are
 * asynchronous gRPC calls, each with a deadline that fits its command (deadlineOf, scaled by
 * scaledLimit): past it the call fails with PtslDeadlineExceeded. Any number may be in flight,
 * on one client or several, and each resumes its caller on the caller's thread.
 */
class PtslClient
{
public:
    /** Talks to defaultAddress(). Sends nothing and cannot fail. */
    PtslClient();
    /** Talks to "host:port". */
    explicit PtslClient(const QString &address);
    /** Talks over `channel` instead of opening gRPC's; what it answers goes through the same readers. */
    PtslClient(const QString &address, std::shared_ptr<PtslChannel> channel);
    ~PtslClient();

    PtslClient(const PtslClient &) = delete;
    PtslClient &operator=(const PtslClient &) = delete;

    /**
     * What CADRO_PTSL_ADDRESS (host:port) says, else the preference "settings/ptslAddress",
     * else 127.0.0.1:31416.
     */
    static QString defaultAddress();

    QString address() const { return _address; }
    std::optional<QString> sessionId() const { return _sessionId; }

    /** Registers anew and stores the session id the reply gives (none when it has none). */
    QCoro::Task<> connect();
    /**
     * Shuts the channel down and completes once it is down: calls in flight end with gRPC's
     * CANCELLED, later calls fail UNAVAILABLE. The client is not used afterwards.
     */
    QCoro::Task<> close();

    // Tracks.
    QCoro::Task<Json> getSelectedTracks();
    QCoro::Task<Json> getAllTracks();
    /** The tracks that are not selected. */
    QCoro::Task<Json> getTracks();
    /** The selected tracks without those whose routing folder is selected too. */
    QCoro::Task<Json> getSelectedTracksExcludingTheOnesInRoutingFolders();
    QCoro::Task<> selectTracks(QStringList trackNames);
    QCoro::Task<Json> selectTrack(QString trackName);
    QCoro::Task<> selectAllClipsOnTrack(QString trackName);
    QCoro::Task<> setOpenStateRoutingFolders(bool open);
    /** True unless the reply says "success": false; a "success" that is not a boolean fails. */
    QCoro::Task<bool> renameTargetTrack(QString currentName, QString newName);
    QCoro::Task<> renameTargetClip(QString clipName, QString newName, bool renameFile);
    /** The wanted name, or the first of "name 1", "name 2", ... that no track carries. */
    QCoro::Task<QString> generateUniqueTrackName(QString wantedName);
    /** The wanted name, or the first of "name 1", "name 2", ... for which `taken` is false. */
    static QString uniqueTrackName(const QString &wantedName, const std::function<bool(const QString &)> &taken);
    QCoro::Task<> setTrackMuteState(bool state, QStringList trackNames);
    QCoro::Task<> setTrackSoloState(bool state, QStringList trackNames);

    // Session, timeline, memory location, import and export.
    /** "session_name", "session_path", "sample_rate" and "bit_depth" as PTSL names. */
    QCoro::Task<Json> getSessionInfo();
    QCoro::Task<> openSession(QString sessionPath);
    QCoro::Task<> closeSession();
    QCoro::Task<Json> getSelectionTimeline();
    /** Sends a copy whose roll flags are PTSL booleans; the given selection stays as it is. */
    QCoro::Task<> setTimelinetoSelection(Json selection);
    QCoro::Task<> createMemoryLocation();
    QCoro::Task<> selectMemoryLocation();
    QCoro::Task<> clearMemoryLocation();
    /** Throws std::invalid_argument for an empty list; errors come back as "Import failed: ...". */
    QCoro::Task<Json> importAudioAsTrack(QStringList audioFiles, QString audioOperation);
    /**
     * Bounces through the first source type Pro Tools accepts ("Output", "Bus",
     * "PhysicalOutput"); rejected attempts are only logged, never thrown, so a print run
     * goes on. Answers whether an attempt was accepted. The tried type is left in the
     * caller's mix sources. When `lastError` is given and no attempt was accepted, it
     * receives the error of the last attempt. An attempt Pro Tools does not answer in time
     * is thrown (PtslDeadlineExceeded): the next type would only wait as long. `length` is
     * how long the bounce plays, when known; its deadline follows from it (bounceDeadline).
     */
    QCoro::Task<bool> exportMix(QString fileName, std::shared_ptr<Json> mixSources, Json exportSettings,
                                QString offlineBounce, std::optional<Json> timelineSelection,
                                std::shared_ptr<QString> lastError = nullptr,
                                std::optional<std::chrono::milliseconds> length = std::nullopt);

    /** The command numbers of the envelope that the client sends. */
    enum Command {
        OpenSession = 1,
        Import = 2,
        GetTrackList = 3,
        SelectAllClipsOnTrack = 4,
        RenameTargetTrack = 8,
        CloseSession = 17,
        ExportMix = 28,
        GetSessionSampleRate = 35,
        GetSessionBitDepth = 36,
        GetSessionName = 42,
        GetSessionPath = 43,
        ClearMemoryLocation = 61,
        RenameTargetClip = 63,
        RegisterConnection = 70,
        CreateMemoryLocation = 71,
        SelectTracksByName = 73,
        SetTimelineSelection = 81,
        GetTimelineSelection = 82,
        SelectMemoryLocation = 84,
        SetTrackMuteState = 85,
        SetTrackSoloState = 86,
        SetTrackOpenState = 96,
    };

    /**
     * How long a call of `command` with `body` may wait for its answer, before scaledLimit:
     * seconds for a read, a selection, a rename and the like; minutes to open or close a
     * session; an import by the number of its files. An ExportMix is bounceDeadline's.
     */
    static std::chrono::milliseconds deadlineOf(Command command, const Json *body = nullptr);
    /**
     * A bounce's deadline: `length` in real time (an online bounce plays it through), half as
     * long again and two minutes for Pro Tools to write the file; three hours when the length
     * is not known.
     */
    static std::chrono::milliseconds bounceDeadline(std::optional<std::chrono::milliseconds> length);
    /**
     * How long a timeline selection in samples ("in_time", "out_time") plays, reckoned at
     * 44.1 kHz, the lowest rate a session has, so a faster session gets more time, never less.
     * None when it does not read as samples.
     */
    static std::optional<std::chrono::milliseconds> selectionLength(const Json &selection);

private:
    struct Reply
    {
        /** "" when the reply has no body. */
        QString body;
        std::optional<QString> error;
    };

    struct Channel;
    struct Call;

    /** Throws the not-connected failure when no session id is stored. */
    void _requireSession() const;
    /**
     * One call; the header carries the stored session id unless `withSession` is false. Without
     * `deadline`, the call has the command's own (deadlineOf).
     */
    QCoro::Task<Reply> _send(Command command, std::optional<Json> body, bool withSession = true,
                             std::optional<std::chrono::milliseconds> deadline = std::nullopt);
    QCoro::Task<Reply> _sendText(Command command, std::optional<std::string> body, bool withSession,
                                 std::chrono::milliseconds deadline);
    static void throwOnError(const Reply &reply);
    /** The body as a JSON object; anything else throws the decoder's error. */
    static Json decodeObject(const QString &body);
    /** Sends a command and fails with its error JSON, the usual way. */
    QCoro::Task<Reply> _command(Command command, std::optional<Json> body = std::nullopt);
    QCoro::Task<Json> _getTrackList(QString filter, bool inverted);
    QCoro::Task<QString> _getSessionText(Command command, QString what);
    QCoro::Task<QString> _getSessionName();
    QCoro::Task<QString> _getSessionPath();
    QCoro::Task<QString> _getSessionSampleRate();
    QCoro::Task<QString> _getSessionBitDepth();

    QString _address;
    std::shared_ptr<Channel> _channel;
    std::optional<QString> _sessionId;
};

} // namespace cadro
