// The module that holds gRPC for the PTSL client (see ptsl_channel.h). It links gRPC, protobuf
// and the generated envelope, and nothing of the program.
#include "ptsl_channel.h"

#include "ptsl.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <thread>

namespace {

/**
 * One unary call in flight. The completion queue holds it from its start until its result
 * is handed over, so a cancelled or abandoned call never frees what gRPC still writes into.
 */
struct GrpcCall final : cadro::PtslPendingCall
{
    grpc::ClientContext context;
    ptsl::Request request;
    ptsl::Response response;
    grpc::Status status;
    std::unique_ptr<grpc::ClientAsyncResponseReader<ptsl::Response>> reader;
    std::function<void(cadro::PtslWireReply)> done;
    /** The queue's hold on the call, from the start to the hand-over. */
    std::shared_ptr<GrpcCall> self;

    void cancel() override { context.TryCancel(); }

    void finish()
    {
        cadro::PtslWireReply reply;
        reply.status = status.error_code();
        reply.statusMessage = status.error_message();
        if (response.has_responsebodyjson())
            reply.body = response.responsebodyjson();
        if (response.has_responseerrorjson())
            reply.error = response.responseerrorjson();
        const std::shared_ptr<GrpcCall> keep = std::move(self);
        done(std::move(reply));
    }
};

/**
 * The one completion queue of the process and the thread that serves it. Never shut down: a
 * call has no deadline, so at exit one may still wait on Pro Tools, and a shutdown would wait.
 */
grpc::CompletionQueue &completionQueue()
{
    static grpc::CompletionQueue *queue = [] {
        auto *created = new grpc::CompletionQueue;
        std::thread([created] {
            void *tag = nullptr;
            bool ok = false;
            while (created->Next(&tag, &ok))
                static_cast<GrpcCall *>(tag)->finish();
        }).detach();
        return created;
    }();
    return *queue;
}

class GrpcPtslChannel final : public cadro::PtslChannel
{
public:
    explicit GrpcPtslChannel(const char *address)
        : _channel(grpc::CreateChannel(address, grpc::InsecureChannelCredentials()))
        , _stub(ptsl::PTSL::NewStub(_channel))
    {
    }

    std::shared_ptr<cadro::PtslPendingCall> start(cadro::PtslWireRequest request,
                                                  std::function<void(cadro::PtslWireReply)> done) override
    {
        auto call = std::make_shared<GrpcCall>();
        ptsl::RequestHeader *header = call->request.mutable_header();
        header->set_command(static_cast<ptsl::CommandId>(request.command));
        header->set_version(request.version);
        if (request.sessionId)
            header->set_sessionid(*request.sessionId);
        if (request.body)
            call->request.set_requestbodyjson(std::move(*request.body));
        call->done = std::move(done);
        call->self = call;
        call->reader = _stub->AsyncSendGrpcRequest(&call->context, call->request, &completionQueue());
        // Finish's tag always comes out of the queue, also for a failed or cancelled call.
        call->reader->Finish(&call->response, &call->status, call.get());
        return call;
    }

private:
    std::shared_ptr<grpc::Channel> _channel;
    std::unique_ptr<ptsl::PTSL::Stub> _stub;
};

} // namespace

extern "C" __attribute__((visibility("default"))) cadro::PtslChannel *cadro_open_ptsl_channel(const char *address)
{
    try {
        return new GrpcPtslChannel(address);
    } catch (...) {
        return nullptr;
    }
}
