#pragma once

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

/**
 * A plaintext gRPC channel to Pro Tools' scripting service. It lives in a module of its own
 * (gRPC and protobuf bring some fifty libraries), which is loaded at the first call instead
 * of at start. Only standard types cross between the module and the program.
 */
class PtslChannel
{
public:
    virtual ~PtslChannel() = default;
    /** One unary call; blocks until the service answers. Safe from any thread. */
    virtual PtslWireReply call(const PtslWireRequest &request) = 0;
};

/** The module's one entry point: a channel to "host:port", or null. Creating it sends nothing. */
using PtslChannelFactory = PtslChannel *(*)(const char *address);
inline constexpr auto ptslChannelFactoryName = "cadro_open_ptsl_channel";
inline constexpr auto ptslChannelModuleName = "libcadro_ptsl_grpc.so";

/** Loads the module the first time; throws PtslTransportError (unavailable) when it cannot. */
std::shared_ptr<PtslChannel> openPtslChannel(const std::string &address);

} // namespace cadro
