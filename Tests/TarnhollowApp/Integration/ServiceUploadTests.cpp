// The feedback upload and the usage-count client against loopback servers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/Dispatch/Task.h"
#include "Platform/Updater/Integration/UpdateFixtures.h"
#include "TarnhollowApp/LiveFeedback.h"
#include "TarnhollowApp/LiveTelemetry.h"

using namespace tarnhollow::app;
using namespace tarnhollow::testing::updates;
using tarnhollow::core::FeedbackDraft;
using tarnhollow::core::FeedbackError;
using tarnhollow::core::FeedbackKind;
using tarnhollow::platform::dispatch::blockOn;
using tarnhollow::platform::foundation::UUID;

namespace {

// Accepts connections and closes them without a word.
class DroppingServer {
public:
    // The kernel picks the port: the address is bound with port 0, and getsockname then reads back
    // the port it got. The thread starts last, so the socket is already listening and port_ is set
    // before anyone can ask for url().
    DroppingServer() {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket_, 4);
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The thread serves a single connection: it waits for a client, reads up to 256 bytes of
        // the request, closes without an answer and ends.
        thread_ = std::thread([this] {
            int client = ::accept(socket_, nullptr, nullptr);
            // accept also returns a negative value when the destructor shuts the socket down
            // before a client came; there is nothing to read or close then.
            if (client < 0) return;
            char buffer[256];
            (void)::read(client, buffer, sizeof buffer);
            ::close(client);
        });
    }
    // The shutdown has to come before the join: it wakes a thread still blocked in accept, which
    // would otherwise keep the join waiting for a client that never connects.
    ~DroppingServer() {
        ::shutdown(socket_, SHUT_RDWR);
        ::close(socket_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int socket_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// The values here are the ones the form parts are compared with: kind "feature", this message, and
// a diagnostics part because includeDiagnostics is on.
FeedbackDraft draft() {
    FeedbackDraft d(FeedbackKind::feature);
    d.message = "Dark mode please";
    d.includeDiagnostics = true;
    return d;
}

// Takes the base address with its trailing slash; the client adds "v1/feedback" itself, which is
// the path the tests set answers for. The version "1.4" comes back in the User-Agent header, and
// the two bytes 'P', 'K' stand in for a real archive so that the uploaded part can be compared
// exactly.
std::shared_ptr<LiveFeedback> feedbackTo(const std::string& url) {
    auto feedback = LiveFeedback::make(Bundle({}, {{"TNFeedbackURL", url}, {"CFBundleShortVersionString", "1.4"}}));
    feedback->diagnostics = [](const std::string&) { return LiveFeedback::Bytes{'P', 'K'}; };
    return feedback;
}

TEST(FeedbackUpload, PostsTheFormWithItsHeaders) {
    LoopbackServer server;
    server.set("/v1/feedback", {204, ""});
    auto feedback = feedbackTo(server.url("/"));
    // One key for two sends, as in a retry: both requests must carry the same Idempotency-Key, so
    // the client may not make up its own for each attempt.
    const UUID key = UUID::random();
    EXPECT_TRUE(blockOn(feedback->send(draft(), key)).has_value());
    EXPECT_TRUE(blockOn(feedback->send(draft(), key)).has_value());
    auto requests = server.requests();
    // An assertion, not an expectation, because the lines below index requests[0] and requests[1].
    ASSERT_EQ(requests.size(), 2u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    // The header carries the key in lower case whatever case uuidString() uses. The cast to
    // unsigned char is needed because tolower is undefined for negative char values.
    std::string lower = key.uuidString();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(request.get_header_value("Idempotency-Key"), lower);
    EXPECT_EQ(requests[1].get_header_value("Idempotency-Key"), lower);
    EXPECT_EQ(request.get_header_value("User-Agent"), "Tarnhollow/1.4");
    EXPECT_TRUE(request.get_header_value("Content-Type").starts_with("multipart/form-data; boundary=Tarnhollow-"));
    ASSERT_TRUE(request.has_file("kind"));
    EXPECT_EQ(request.get_file_value("kind").content, "feature");
    EXPECT_EQ(request.get_file_value("message").content, "Dark mode please");
    EXPECT_EQ(request.get_file_value("diagnostics").filename, "diagnostics.zip");
    EXPECT_EQ(request.get_file_value("diagnostics").content, "PK");
}

// Maps each kind of answer to what the person is told. A 422 with a JSON "detail" passes that text
// on, while a 400 with an HTML body falls back to a fixed sentence, so markup never reaches the
// message. A 503 counts as offline, the same as a connection that is closed without a reply.
TEST(FeedbackUpload, EveryStatusTheServerMayAnswer) {
    LoopbackServer server;
    auto feedback = feedbackTo(server.url("/"));
    struct Case {
        LoopbackServer::Answer answer;
        // A default-made expected<void, ...> means success, so the empty braces in the 204 case
        // stand for "sent".
        std::expected<void, FeedbackError> outcome;
    };
    const std::vector<Case> cases{
        {{204, ""}, {}},
        {{429, ""}, std::unexpected(FeedbackError::tooMany())},
        {{422, R"({"detail": "Please write a bit more."})", "application/json"},
         std::unexpected(FeedbackError::refused("Please write a bit more."))},
        {{400, "<html><h1>Bad Request</h1></html>", "text/html"},
         std::unexpected(FeedbackError::refused("That couldn't be sent."))},
        {{503, ""}, std::unexpected(FeedbackError::offline())},
    };
    // The answer for the one path is set anew before each send, and each send has a fresh key, so
    // no case looks like a retry of the one before. The status printed on failure tells which case
    // broke.
    for (const auto& c : cases) {
        server.set("/v1/feedback", c.answer);
        EXPECT_EQ(blockOn(feedback->send(draft(), UUID::random())), c.outcome) << c.answer.status;
    }
    // No status at all: the connection is accepted and then closed, which must end in the same
    // error as the 503.
    DroppingServer dropping;
    EXPECT_EQ(blockOn(feedbackTo(dropping.url())->send(draft(), UUID::random())),
              std::unexpected(FeedbackError::offline()));
}

// Two signals must arrive as two separate requests, each with its own JSON body, in the order they
// were sent.
TEST(UsageCountUpload, SignalsGoToTheCollectorUnderTheInstallID) {
    LoopbackServer server;
    server.set("/v1/signals", {202, "{}"});
    LiveTelemetry telemetry(Bundle({}, {{"TNTelemetryAppID", "app-1"}, {"TNTelemetryURL", server.url("/v1/signals")}}),
                            nullptr);
    const UUID id = UUID::random();
    telemetry.send({"tour.step", {{"step", "menuBar"}, {"daysSinceInstall", "0"}}}, id);
    telemetry.send({"consent.changed", {{"consent", "on"}}}, id);
    // Flushing before the requests are read matters: send gives no result to wait on, and the
    // count of two is checked right after.
    telemetry.flush();
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    auto first = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(first["appID"], "app-1");
    EXPECT_EQ(first["type"], "tour.step");
    // Here the ID is sent exactly as uuidString() writes it, unlike the lower-cased key of the
    // feedback upload.
    EXPECT_EQ(first["user"], id.uuidString());
    EXPECT_EQ(first["testMode"], true);
    EXPECT_EQ(first["parameters"]["step"], "menuBar");

    // With a collector URL but no app ID, nothing may be sent. The server is the same one, so its
    // count staying at 2 shows that the third signal was dropped.
    LiveTelemetry unconfigured(Bundle({}, {{"TNTelemetryURL", server.url("/v1/signals")}}), nullptr);
    unconfigured.send({"tour.step", {}}, id);
    unconfigured.flush();
    EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
