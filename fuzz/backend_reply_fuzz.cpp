// The hosted back-end's answers: reply bodies read as sessions, users and table rows, the
// wording of a refusal, and the session kept in the credential store from an earlier run.
#include "fuzz_support.h"

#include "platform/backend_client.h"
#include "platform/credential_store.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "platform/settings.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    cadro::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace cadro;
    const QByteArray body = fuzz::bytes(data, size);

    HttpResponse response;
    response.status = 200;
    response.body = body;
    fuzz::read([&] { (void)BackendSession::fromJson(backendReplyJson(response)); });
    fuzz::read([&] { (void)BackendUser::fromJson(backendReplyJson(response)); });
    fuzz::read([&] {
        const Json rows = backendReplyJson(response);
        if (!rows.is_array())
            throw std::runtime_error("The table answer is not a list");
    });
    (void)backendErrorMessage(HttpError(HttpError::Kind::BadResponse, 400, body));

    // A client of its own restores once; it is never set up, so nothing goes out.
    fuzz::run(platform().credentialStore().write(QString::fromLatin1(backendSessionKey), QString::fromUtf8(body)));
    BackendClient client(platform().credentialStore());
    fuzz::run(client.restoreSession());
    return 0;
}
