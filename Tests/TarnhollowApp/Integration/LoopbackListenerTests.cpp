// The sign-in's loopback listener against clients a local process could be:
// stray and forged answers, a posted form, a client that trickles its
// request one byte at a time, many that connect and say nothing, and a
// flood of connections.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowApp/HTTPRequest.h"
#include "TarnhollowApp/LiveAccountWeb.h"
#include "Support/ConnectFlood.h"
#include "Support/StallingClients.h"

namespace tarnhollow::app {
namespace {

namespace dispatch = platform::dispatch;
using core::AccountError;

long loopbackStatus(int port, const std::string& method, const std::string& target, const std::string& form = {}) {
    HTTPRequest request;
    request.method = method;
    request.url = "http://127.0.0.1:" + std::to_string(port) + target;
    request.timeoutSeconds = 5;
    if (method == "POST") {
        request.headers = {"Content-Type: application/x-www-form-urlencoded"};
        request.body = std::vector<std::uint8_t>(form.begin(), form.end());
    }
    auto reply = send(request);
    return reply ? reply->status : -1;
}

TEST(LoopbackListener, OnlyTheRunsOwnAnswerEndsIt) {
    struct Sent {
        std::string method, target, form;
        long status;
    };
    struct Case {
        bool formPost;
        std::vector<Sent> sent;
        std::string callback;  // after the port
    };
    const std::vector<Case> cases = {
        {false,
         {{"GET", "/elsewhere?state=s1", "", 404},
          {"GET", "/cb?state=forged&code=1", "", 400},
          {"GET", "/cb?code=2", "", 400},
          {"POST", "/cb", "state=s1&code=3", 405},
          {"GET", "/cb?state=s1&code=4", "", 200}},
         "/cb?state=s1&code=4"},
        {true,
         {{"POST", "/cb", "state=forged&id_token=t", 400},
          {"POST", "/cb", "state=s1&id_token=t&given=Mara+Ann", 200}},
         "/cb?state=s1&id_token=t&given=Mara%20Ann"},
    };
    (void)dispatch::RunLoop::main();
    for (const auto& c : cases) {
        std::vector<long> statuses;
        std::shared_ptr<WebSheet> sheet;
        sheet = std::make_shared<WebSheet>(
            [&](const std::string&) {
                for (const auto& s : c.sent) statuses.push_back(loopbackStatus(sheet->port(), s.method, s.target, s.form));
                return true;
            },
            [](const std::string&) {}, 10);
        ASSERT_TRUE(sheet->listen("/cb", c.formPost));
        auto answer = dispatch::blockOn(sheet->run("https://provider.example/auth", "Google", "s1"));
        std::vector<long> expected;
        for (const auto& s : c.sent) expected.push_back(s.status);
        EXPECT_EQ(statuses, expected);
        EXPECT_EQ(answer, "http://127.0.0.1:" + std::to_string(sheet->port()) + c.callback);
    }
}

// Sends a request line and then one header byte every 50 ms, never ending
// the request, until the listener drops it or 10 s have passed; `onThird`
// runs after the third byte.
class Trickler {
public:
    Trickler(int port, std::function<void()> onThird) {
        thread_ = std::thread([this, port, onThird = std::move(onThird)] {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                const std::string line = "GET /cb?state=s1 HTTP/1.1\r\nX-Slow: ";
                (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                for (int sent = 1; !stop_; ++sent) {
                    if (std::chrono::steady_clock::now() >= end) {
                        outlasted_ = true;
                        break;
                    }
                    if (::send(fd, "a", 1, MSG_NOSIGNAL) != 1) break;
                    if (sent == 3 && onThird) onThird();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
            ::close(fd);
        });
    }
    ~Trickler() {
        stop_ = true;
        thread_.join();
    }
    // The trickle went on for its whole 10 s.
    bool outlasted() const { return outlasted_; }

private:
    std::atomic<bool> stop_ = false, outlasted_ = false;
    std::thread thread_;
};

TEST(LoopbackListener, ASlowClientHoldsNeitherTheSignInNorTheMainThread) {
    (void)dispatch::RunLoop::main();
    for (const bool cancelled : {false, true}) {
        std::unique_ptr<Trickler> trickler;
        std::shared_ptr<WebSheet> sheet;
        // Without a cancel the run's own time-out ends it; with one, the
        // cancel on the main thread ends it without waiting for the client.
        sheet = std::make_shared<WebSheet>(
            [&](const std::string&) {
                std::function<void()> cancel;
                if (cancelled) cancel = [sheet] { dispatch::RunLoop::main().post([sheet] { sheet->cancel(); }); };
                trickler = std::make_unique<Trickler>(sheet->port(), cancel);
                return true;
            },
            [](const std::string&) {}, cancelled ? 60 : 1);
        ASSERT_TRUE(sheet->listen("/cb"));
        auto answer = dispatch::blockOn(sheet->run("https://provider.example/auth", "Google", "s1"));
        EXPECT_EQ(answer, std::unexpected(AccountError::cancelled())) << cancelled;
        EXPECT_FALSE(trickler->outlasted()) << cancelled;
        trickler.reset();
    }
}

TEST(LoopbackListener, ClientsThatConnectAndStallDoNotKeepTheBrowserOut) {
    (void)dispatch::RunLoop::main();
    std::unique_ptr<tarnhollow::testing::StallingClients> stalling;
    long status = -1;
    std::shared_ptr<WebSheet> sheet;
    // The run's time-out is far beyond what the answer takes; a browser kept
    // out until then sees the run cancelled.
    sheet = std::make_shared<WebSheet>(
        [&](const std::string&) {
            stalling = std::make_unique<tarnhollow::testing::StallingClients>(sheet->port(), 32);
            status = loopbackStatus(sheet->port(), "GET", "/cb?state=s1&code=5");
            return true;
        },
        [](const std::string&) {}, 20);
    ASSERT_TRUE(sheet->listen("/cb"));
    auto answer = dispatch::blockOn(sheet->run("https://provider.example/auth", "Google", "s1"));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(answer, "http://127.0.0.1:" + std::to_string(sheet->port()) + "/cb?state=s1&code=5");
    stalling.reset();
}

// A browser on a busy machine connects and sends its request a little
// later; clients churning through the listener meanwhile do not push it out
// before it has spoken.
TEST(LoopbackListener, ABrowserSlowToSendKeepsItsPlaceWhileStallingClientsChurn) {
    (void)dispatch::RunLoop::main();
    std::unique_ptr<tarnhollow::testing::StallingClients> stalling;
    std::string reply;
    std::shared_ptr<WebSheet> sheet;
    sheet = std::make_shared<WebSheet>(
        [&](const std::string&) {
            stalling = std::make_unique<tarnhollow::testing::StallingClients>(sheet->port(), 32);
            // Let the churn start, then connect and wait before speaking.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(sheet->port()));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                const std::string request = "GET /cb?state=s1&code=7 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                char buffer[256];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n > 0) reply.assign(buffer, static_cast<std::size_t>(n));
            }
            ::close(fd);
            return true;
        },
        [](const std::string&) {}, 20);
    ASSERT_TRUE(sheet->listen("/cb"));
    auto answer = dispatch::blockOn(sheet->run("https://provider.example/auth", "Google", "s1"));
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
    EXPECT_EQ(answer, "http://127.0.0.1:" + std::to_string(sheet->port()) + "/cb?state=s1&code=7");
    stalling.reset();
}

// However many local clients connect, say nothing and reconnect the moment
// they are let go, and however fast others connect and close, a browser that
// sends its request as it connects gets its answer. The bound is generous; the
// time itself is LoopbackListenerBenchmark's figure.
TEST(LoopbackListener, TheBrowserIsServedWhateverFloodsTheListener) {
    struct Attack {
        const char* name;
        int idleClients;
        int floodThreads;
    };
    const std::vector<Attack> attacks = {
        {"16 idle clients", 16, 0},
        {"64 idle clients", 64, 0},
        {"512 idle clients", 512, 0},
        {"1,024 idle clients", 1024, 0},
        {"a connect flood from two threads", 0, 2},
    };
    // The attackers' and the listener's descriptors are all in this process.
    tarnhollow::testing::DescriptorLimitRaised room(8192);
    (void)dispatch::RunLoop::main();
    for (const auto& attack : attacks) {
        // The attack's own connections, the listener's (half the limit at
        // most) and a few to spare.
        if (room.limit() < 2 * (attack.idleClients + 1000 * attack.floodThreads) + 64) {
            ADD_FAILURE() << attack.name << ": only " << room.limit() << " descriptors";
            continue;
        }
        std::unique_ptr<tarnhollow::testing::StallingClients> stalling;
        std::unique_ptr<tarnhollow::testing::ConnectFlood> flood;
        long status = -1;
        double seconds = -1;
        std::shared_ptr<WebSheet> sheet;
        sheet = std::make_shared<WebSheet>(
            [&](const std::string&) {
                if (attack.idleClients > 0)
                    stalling = std::make_unique<tarnhollow::testing::StallingClients>(sheet->port(), attack.idleClients);
                if (attack.floodThreads > 0)
                    flood = std::make_unique<tarnhollow::testing::ConnectFlood>(sheet->port(), attack.floodThreads);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                const auto sent = std::chrono::steady_clock::now();
                status = loopbackStatus(sheet->port(), "GET", "/cb?state=s1&code=9");
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
                return true;
            },
            [](const std::string&) {}, 20);
        ASSERT_TRUE(sheet->listen("/cb"));
        auto answer = dispatch::blockOn(sheet->run("https://provider.example/auth", "Google", "s1"));
        stalling.reset();
        flood.reset();
        EXPECT_EQ(status, 200) << attack.name;
        EXPECT_LT(seconds, 4.0) << attack.name;
        EXPECT_EQ(answer, "http://127.0.0.1:" + std::to_string(sheet->port()) + "/cb?state=s1&code=9") << attack.name;
    }
}

}  // namespace
}  // namespace tarnhollow::app
