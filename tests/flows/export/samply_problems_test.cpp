// What a failed Samply call tells the producer: Samply named, and what to do.
#include "flows/export/samply_problems.h"

#include "platform/http_client.h"
#include "platform/samply_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace cadro;

// Each case maps an exception to a kind, then both texts for that kind must name Samply and
// contain the case's advice. Neither may show the status, the word timeout, or the exception's own
// message. Worked: a 401 gives signIn, asking to "Sign in to Samply again" on upload and in lower
// case for the list.
TEST(SamplyProblems, EachFailure_NamesSamplyAndWhatToDo_NeverTheRawReason)
{
    struct Case
    {
        const char *what;
        // The factory returns a pointer to the base type so unrelated exception types fit in one
        // array. samplyProblemKind receives them by base reference, so it must tell them apart by
        // their dynamic type.
        std::function<std::unique_ptr<std::exception>()> error;
        SamplyProblemKind kind;
        QString upload;
        QString list;
    };
    // 403 and 404 from Samply both give refused, but a 403 whose third argument is true gives
    // trouble. Timeouts give noAnswer and a lost network gives unreachable, yet all three advise
    // the same check. For refused, the list text asks to sign in rather than choose a project.
    const Case cases[] = {
        {"401", [] { return std::make_unique<SamplyStatusError>(401, "Samply refused the upload of Mix.wav: HTTP 401"); },
         SamplyProblemKind::signIn, "Sign in to Samply again", "sign in to Samply again"},
        {"403", [] { return std::make_unique<SamplyStatusError>(403, "HTTP 403: {}"); }, SamplyProblemKind::refused,
         "Choose a Samply project again", "sign in to Samply again"},
        {"404", [] { return std::make_unique<SamplyStatusError>(404, "HTTP 404: {}"); }, SamplyProblemKind::refused,
         "Choose a Samply project again", "sign in to Samply again"},
        {"500", [] { return std::make_unique<SamplyStatusError>(500, "HTTP 500: {}"); }, SamplyProblemKind::trouble,
         "Print again in a while", "refresh in a while"},
        {"the storage's 403", [] { return std::make_unique<SamplyStatusError>(403, "The upload of Mix.wav failed: HTTP 403", true); },
         SamplyProblemKind::trouble, "Print again in a while", "refresh in a while"},
        {"receive timeout", [] { return std::make_unique<HttpError>(HttpError::Kind::ReceiveTimeout); }, SamplyProblemKind::noAnswer,
         "Check your internet connection", "check your internet connection"},
        {"connect timeout", [] { return std::make_unique<HttpError>(HttpError::Kind::ConnectTimeout); }, SamplyProblemKind::noAnswer,
         "Check your internet connection", "check your internet connection"},
        {"no network", [] { return std::make_unique<HttpError>(HttpError::Kind::Network); }, SamplyProblemKind::unreachable,
         "Check your internet connection", "check your internet connection"},
        {"an unreadable reply", [] { return std::make_unique<std::runtime_error>("Samply reply: \"url\" is not a text"); },
         SamplyProblemKind::trouble, "Print again in a while", "refresh in a while"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<std::exception> error = c.error();
        const SamplyProblemKind kind = samplyProblemKind(*error);
        EXPECT_EQ(kind, c.kind);
        for (const QString &text : {samplyUploadProblem(kind), samplyListProblem(kind)}) {
            EXPECT_TRUE(text.contains("Samply")) << text.toStdString();
            EXPECT_FALSE(text.contains("HTTP") || text.contains("timeout") || text.contains(QString::fromUtf8(error->what())))
                << text.toStdString();
        }
        EXPECT_TRUE(samplyUploadProblem(kind).contains(c.upload)) << samplyUploadProblem(kind).toStdString();
        EXPECT_TRUE(samplyListProblem(kind).contains(c.list)) << samplyListProblem(kind).toStdString();
    }
}
