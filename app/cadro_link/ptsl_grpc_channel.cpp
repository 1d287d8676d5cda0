// The module that holds gRPC for the PTSL client (see ptsl_channel.h). It links gRPC, protobuf
// and the generated envelope, and nothing of the program.
#include "ptsl_channel.h"

#include "ptsl.grpc.pb.h"

#include <grpcpp/grpcpp.h>

namespace {

class GrpcPtslChannel final : public cadro::PtslChannel
{
public:
    // The channel gets plaintext credentials. The stub shares the channel, which is kept as a
    // member so that it outlives no stub it serves.
    explicit GrpcPtslChannel(const char *address)
        : _channel(grpc::CreateChannel(address, grpc::InsecureChannelCredentials()))
        , _stub(ptsl::PTSL::NewStub(_channel))
    {
    }

    cadro::PtslWireReply call(const cadro::PtslWireRequest &request) override
    {
        ptsl::Request envelope;
        ptsl::RequestHeader *header = envelope.mutable_header();
        // The wire command number is cast straight to the generated enum, with no range check
        // here.
        header->set_command(static_cast<ptsl::CommandId>(request.command));
        header->set_version(request.version);
        // The session id and the body are set only when present, so an absent field stays unset
        // rather than becoming an empty string.
        if (request.sessionId)
            header->set_sessionid(*request.sessionId);
        if (request.body)
            envelope.set_requestbodyjson(*request.body);

        // Each call gets a fresh context with no deadline, so it blocks until the service answers
        // or the channel fails.
        grpc::ClientContext context;
        ptsl::Response response;
        const grpc::Status status = _stub->SendGrpcRequest(&context, envelope, &response);
        cadro::PtslWireReply reply;
        // The status is copied whatever its code; the caller decides what a non-zero code means.
        reply.status = status.error_code();
        reply.statusMessage = status.error_message();
        // The has_ checks keep a missing body or error apart from an empty one.
        if (response.has_responsebodyjson())
            reply.body = response.responsebodyjson();
        if (response.has_responseerrorjson())
            reply.error = response.responseerrorjson();
        return reply;
    }

private:
    std::shared_ptr<grpc::Channel> _channel;
    std::unique_ptr<ptsl::PTSL::Stub> _stub;
};

} // namespace

// Exported unmangled with default visibility, so it can be looked up by name after the module is
// loaded. Any exception from building the channel becomes a null return, so none crosses into the
// program.
extern "C" __attribute__((visibility("default"))) cadro::PtslChannel *cadro_open_ptsl_channel(const char *address)
{
    try {
        return new GrpcPtslChannel(address);
    } catch (...) {
        return nullptr;
    }
}
