// The module that holds gRPC for the PTSL client (see ptsl_channel.h). It links gRPC, protobuf
// and the generated envelope, and nothing of the program.
#include "ptsl_channel.h"

#include "ptsl.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

/**
 * Lets go of channels on a thread of its own. The last release of a channel joins gRPC's own
 * threads, which takes up to a tenth of a second on a busy machine, and a channel is released
 * on the thread that used it: the window's. The thread starts with the first channel let go
 * and is joined at exit, before gRPC's own statics (made earlier) go.
 */
class ChannelCloser
{
public:
    struct Closing
    {
        std::unique_ptr<ptsl::PTSL::Stub> stub;
        std::shared_ptr<grpc::Channel> channel;
    };

    static ChannelCloser &instance()
    {
        static ChannelCloser closer;
        return closer;
    }

    void close(Closing closing)
    {
        {
            std::unique_lock lock(_mutex);
            // At exit, after the join: the caller lets go itself.
            if (_stopping) {
                lock.unlock();
                return;
            }
            _pending.push_back(std::move(closing));
            if (!_thread.joinable())
                _thread = std::thread([this] { run(); });
        }
        _wake.notify_one();
    }

    ~ChannelCloser()
    {
        {
            const std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        if (_thread.joinable())
            _thread.join();
    }

private:
    void run()
    {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stopping || !_pending.empty(); });
            if (_pending.empty())
                return;
            std::vector<Closing> batch = std::exchange(_pending, {});
            lock.unlock();
            batch.clear();
            lock.lock();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<Closing> _pending;
    bool _stopping = false;
    std::thread _thread;
};

/** A share in a channel that is let go of on the closer's thread. */
struct ChannelHold
{
    std::shared_ptr<grpc::Channel> channel;

    ~ChannelHold()
    {
        if (channel)
            ChannelCloser::instance().close({nullptr, std::move(channel)});
    }
};

/**
 * One unary call in flight. The completion queue holds it from its start until its result
 * is handed over, so a cancelled or abandoned call never frees what gRPC still writes into.
 */
struct GrpcCall final : cadro::PtslPendingCall
{
    // First, so it goes last: the context holds the channel too, and the last of them may be
    // released here, on the thread that used the call.
    ChannelHold hold;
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
 * The one completion queue of the process and the thread that serves it. Never shut down: at
 * exit a call may still wait on Pro Tools until its deadline, and a shutdown would wait with it.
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

    ~GrpcPtslChannel() override
    {
        // Calls still running hold the channel themselves and end as they would.
        ChannelCloser::instance().close({std::move(_stub), std::move(_channel)});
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
        if (request.deadlineMs > 0)
            call->context.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(request.deadlineMs));
        call->done = std::move(done);
        call->hold.channel = _channel;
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
