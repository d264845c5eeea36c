// The app's HTTP requests against a loopback server that never stops
// sending.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TarnhollowApp/HTTPRequest.h"

namespace tarnhollow::app {
namespace {

TEST(HTTPRequestCap, ReadingStopsAtTheAnswerLimit) {
    std::atomic<bool> outlasted = false;
    httplib::Server server;
    server.Get("/endless", [&](const httplib::Request&, httplib::Response& response) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // The provider runs after this handler has returned, so end is captured by copy. Once 15
        // seconds are over it finishes the answer and sets outlasted, a sign that the client read
        // on past its limit.
        response.set_chunked_content_provider("application/json", [&, end](std::size_t, httplib::DataSink& sink) {
            if (std::chrono::steady_clock::now() >= end) {
                outlasted = true;
                sink.done();
                return true;
            }
            static const std::string chunk(64 * 1024, 'x');
            // The write fails once the client has closed the connection, and returning that false
            // ends the provider before its time is up.
            return sink.write(chunk.data(), chunk.size());
        });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    HTTPRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/endless";
    request.answerLimit = 1000;
    request.timeoutSeconds = 10;
    auto reply = send(request);
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(reply->status, 200);
    // A chunk is 65536 bytes, so the limit falls inside the first one: the body is cut to exactly
    // 1000 bytes, and the cut answer still counts as a reply.
    EXPECT_EQ(reply->body, std::string(1000, 'x'));
    EXPECT_FALSE(outlasted);

    server.stop();
    thread.join();
}

}  // namespace
}  // namespace tarnhollow::app
