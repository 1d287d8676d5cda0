#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cadro {

/** One request envelope as it goes on the wire. */
struct PtslWireRequest
{
    int command = 0;
    int version = 0;
    std::optional<std::string> sessionId;
    std::optional<std::string> body;
    /** How long the call may take before gRPC ends it with DEADLINE_EXCEEDED; 0 for no limit. */
    std::int64_t deadlineMs = 0;
};

/** What the service answered, or why the call failed on the channel. */
struct PtslWireReply
{
    /** gRPC's status code; 0 is OK. */
    int status = 0;
    std::string statusMessage;
    std::optional<std::string> body;
    std::optional<std::string> error;
};

// gRPC's status codes the client reads, by number: the program does not link gRPC itself.
inline constexpr int grpcDeadlineExceeded = 4;
inline constexpr int grpcUnavailable = 14;

/** A call the channel has started. Cancelling is safe from any thread, also once it has ended. */
class PtslPendingCall
{
public:
    virtual ~PtslPendingCall() = default;
    /** The call then ends with gRPC's CANCELLED, unless it has ended already. */
    virtual void cancel() = 0;
};

/**
 * A plaintext gRPC channel to Pro Tools' scripting service. It lives in a module of its own
 * (gRPC and protobuf bring some fifty libraries), which is loaded at the first call instead
 * of at start. Only standard types cross between the module and the program.
 */
class PtslChannel
{
public:
    virtual ~PtslChannel() = default;
    /**
     * Starts one unary call without waiting for it. `done` runs exactly once, on the module's
     * own thread, when gRPC has finished the call: answered, failed or cancelled.
     */
    virtual std::shared_ptr<PtslPendingCall> start(PtslWireRequest request, std::function<void(PtslWireReply)> done) = 0;
};

/** The module's one entry point: a channel to "host:port", or null. Creating it sends nothing. */
using PtslChannelFactory = PtslChannel *(*)(const char *address);
inline constexpr auto ptslChannelFactoryName = "cadro_open_ptsl_channel";
inline constexpr auto ptslChannelModuleName = "libcadro_ptsl_grpc.so";

/** Loads the module the first time; throws PtslTransportError (unavailable) when it cannot. */
std::shared_ptr<PtslChannel> openPtslChannel(const std::string &address);

} // namespace cadro
