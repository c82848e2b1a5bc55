// The rules every HTTP request of the program is sent under, and one call
// under them against loopback servers: answers, redirects, caps, time-outs,
// refusals and cancelling.
#include "platform/HttpCall.h"

#include "tests/google/LoopbackServer.h"
#include "tests/support/WaitFor.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace Kernova::Platform;
using Kernova::Test::LoopbackServer;
using Kernova::Test::Route;
using Kernova::Test::waitFor;

HttpPolicy onlyHost(const QString& host)
{
    HttpPolicy policy;
    policy.allowed = [host](const QUrl& url) { return url.host() == host; };
    return policy;
}

TEST(HttpRules, WhichAddressesARequestMayReach)
{
    const struct {
        const char* url;
        bool anyHost;        // allowed with no host list
        bool fontsHostOnly;  // allowed when only fonts.example is
    } cases[] = {
        {"https://fonts.example/a", true, true},
        {"https://other.example/a", true, false},
        {"http://127.0.0.1:8080/a", true, false},
        {"http://[::1]:8080/a", true, false},
        {"http://localhost/a", true, false},
        {"http://LOCALHOST/a", true, false},
        {"http://127.0.0.1.example/a", false, false},
        {"http://fonts.example/a", false, false},
        {"https://user:secret@fonts.example/a", false, false},
        {"ftp://fonts.example/a", false, false},
        {"file:///etc/passwd", false, false},
        {"/relative/path", false, false},
        {"https:///no-host", false, false},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(httpRefusal(HttpPolicy{}, url).isEmpty(), c.anyHost) << c.url;
        EXPECT_EQ(httpRefusal(onlyHost(QStringLiteral("fonts.example")), url).isEmpty(), c.fontsHostOnly) << c.url;
    }
}

TEST(HttpRules, WhichRedirectsAreFollowed)
{
    const struct {
        const char* from;
        const char* to;
        bool followed;
    } cases[] = {
        {"https://fonts.example/a", "https://fonts.example/b", true},
        {"https://fonts.example/a", "http://127.0.0.1/b", false},  // never from https to http
        {"http://127.0.0.1/a", "https://fonts.example/b", true},
        {"http://127.0.0.1/a", "http://127.0.0.1:9/b", true},
        {"https://fonts.example/a", "https://elsewhere.example/b", true},
        {"https://fonts.example/a", "file:///etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(httpRedirectRefusal(HttpPolicy{}, QUrl(c.from), QUrl(c.to)).isEmpty(), c.followed)
            << c.from << " -> " << c.to;
    EXPECT_FALSE(httpRedirectRefusal(onlyHost(QStringLiteral("fonts.example")), QUrl("https://fonts.example/a"),
                                     QUrl("https://elsewhere.example/b"))
                     .isEmpty());
}

TEST(HttpRules, SameOrigin)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"https://sync.example/a", "https://SYNC.example:443/b", true},
        {"http://127.0.0.1/a", "http://127.0.0.1:80/b", true},
        {"https://sync.example/a", "http://sync.example/a", false},
        {"https://sync.example/a", "https://sync.example:8443/a", false},
        {"https://sync.example/a", "https://evil.example/a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameHttpOrigin(QUrl(c.a), QUrl(c.b)), c.same) << c.a << " / " << c.b;
}

class HttpCallTest : public ::testing::Test {
protected:
    // Runs one GET on this thread and waits for its end.
    std::unique_ptr<HttpCall> run(const QString& url, HttpPolicy policy)
    {
        std::unique_ptr<HttpCall> call(HttpCall::get(network, QNetworkRequest(QUrl(url)), std::move(policy)));
        bool finished = false;
        QObject::connect(call.get(), &HttpCall::finished, [&] { finished = true; });
        EXPECT_FALSE(finished) << "finished before the caller could listen";
        EXPECT_TRUE(waitFor([&] { return finished; }, 30000)) << url.toStdString();
        return call;
    }

    QNetworkAccessManager network;
    LoopbackServer server;
    LoopbackServer elsewhere;
};

TEST_F(HttpCallTest, AnswersUnderThePolicy)
{
    const QByteArray body(3000, 'b');
    server.route("/good", Route{200, body});
    server.route("/missing", Route{404, "gone"});
    Route inside;
    inside.redirectTo = QStringLiteral("/good");
    server.route("/inside", inside);
    Route away;
    away.redirectTo = elsewhere.base() + QStringLiteral("/good");
    server.route("/away", away);
    elsewhere.route("/good", Route{200, body});
    Route announced{200, body};
    announced.declaredLength = 1 << 20;
    server.route("/announced", announced);
    Route streamed{200, QByteArray(200000, 's')};
    streamed.omitLength = true;
    server.route("/streamed", streamed);
    server.route("/stalled", Route{200, body, 60000});
    server.route("/slow", Route{200, body, 60000});

    const QUrl origin(server.base());
    HttpPolicy sameOrigin;
    sameOrigin.allowed = [origin](const QUrl& url) { return sameHttpOrigin(url, origin); };
    sameOrigin.maxBytes = 100000;
    HttpPolicy stalling = sameOrigin;
    stalling.stallMs = 300;
    HttpPolicy hurried = sameOrigin;
    hurried.timeoutMs = 300;

    const struct {
        const char* what;
        QString url;
        HttpPolicy policy;
        HttpCall::Failure failure;
        int status;
        QByteArray body;
    } cases[] = {
        {"good", server.base() + "/good", sameOrigin, HttpCall::Failure::None, 200, body},
        {"redirect on the origin", server.base() + "/inside", sameOrigin, HttpCall::Failure::None, 200, body},
        {"redirect to another origin", server.base() + "/away", sameOrigin, HttpCall::Failure::RefusedRedirect, 302, {}},
        {"announced over the cap", server.base() + "/announced", sameOrigin, HttpCall::Failure::TooLarge, 200, {}},
        {"streamed over the cap", server.base() + "/streamed", sameOrigin, HttpCall::Failure::TooLarge, 200, {}},
        {"no data for the stall time", server.base() + "/stalled", stalling, HttpCall::Failure::Stalled, 0, {}},
        {"not done within the time", server.base() + "/slow", hurried, HttpCall::Failure::TimedOut, 0, {}},
        {"an error status", server.base() + "/missing", sameOrigin, HttpCall::Failure::None, 404, {}},
        {"off the host list", elsewhere.base() + "/good", sameOrigin, HttpCall::Failure::RefusedAddress, 0, {}},
        {"plain http off this computer", "http://fonts.example.invalid/good", HttpPolicy{},
         HttpCall::Failure::RefusedAddress, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<HttpCall> call = run(c.url, c.policy);
        EXPECT_EQ(call->failure(), c.failure) << call->failureText().toStdString();
        EXPECT_EQ(call->status(), c.status);
        EXPECT_EQ(call->succeeded(), c.failure == HttpCall::Failure::None && c.status == 200);
        EXPECT_EQ(call->failureText().isEmpty(), call->succeeded()) << call->failureText().toStdString();
        if (c.failure == HttpCall::Failure::None)
            EXPECT_EQ(call->body().size(), c.status == 200 ? c.body.size() : 4);
        else
            EXPECT_TRUE(call->body().isEmpty());
        EXPECT_EQ(call->reply() == nullptr, c.failure == HttpCall::Failure::RefusedAddress);
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_EQ(server.requestCount("/away"), 1);
}

TEST_F(HttpCallTest, WaitingIsForWorkerThreadsAndEndsOnCancel)
{
    server.route("/slow", Route{200, "late", 60000});
    std::unique_ptr<HttpCall> here(HttpCall::get(network, QNetworkRequest(QUrl(server.base() + "/slow")), HttpPolicy{}));
    EXPECT_FALSE(waitForHttpCall(*here));  // no nested event loop on the GUI thread
    EXPECT_FALSE(here->isFinished());
    here.reset();

    server.route("/held", Route{200, "late", 60000});
    std::atomic<bool> cancel{false};
    std::optional<HttpCall::Failure> failure;
    bool waited = false;
    std::thread worker([&] {
        QNetworkAccessManager own;
        const std::unique_ptr<HttpCall> call(
            HttpCall::get(own, QNetworkRequest(QUrl(server.base() + "/held")), HttpPolicy{}));
        waited = waitForHttpCall(*call, &cancel);
        failure = call->failure();
    });
    const bool asked = waitFor([&] { return server.requestCount("/held") == 1; }, 30000);
    cancel = true;
    worker.join();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(waited);
    EXPECT_EQ(failure, HttpCall::Failure::Cancelled);
}

}  // namespace
