// The browser sign-ins of the account client: Google's authorization-code
// flow with PKCE and Apple's web sign-in, both through the user's own
// browser and a loopback redirect.
//
// A custom URL scheme can be claimed by any program on this platform; a
// listener on 127.0.0.1 cannot be reached from elsewhere and belongs to this
// process, so the providers send the browser back to
// "http://127.0.0.1:<port>/<path>" (RFC 8252). `WebSheet` opens the page
// through the workspace's open-URL role and waits for the one request that
// comes back on its path carrying the run's state; the PKCE verifier and the
// nonce are checked by the callers as the pure readers of AccountWebSignIn.h
// say, and the readers check the state again.
//
// Any local process can reach the listener, so it trusts no client:
// connections are read side by side without blocking, polled together with
// the wake pipe, each under a deadline of its own of about two seconds for
// the whole request (and never past the run's own deadline), and at most
// 16 KiB of it. Each turn takes every connection waiting in the queue (as
// many as the set of descriptors allows, never at a set rate) and reads what
// each has sent at once; a newcomer to a full set makes room by closing the
// connection that has waited longest without sending a byte. So however many
// clients connect and stall or flood the queue, a browser that sends its
// request as it connects is answered. A request on the path whose state is not the run's
// is answered 400 and the listener goes on waiting until its deadline, so a
// stray or hostile request cannot end the sign-in. The listener runs on a thread of its own that
// nobody waits for: ending a run (an answer, `cancel()`, the sheet going
// away) wakes it through the pipe and it closes its sockets on its way out.
//
// Apple's answer is posted to the account service's registered return page,
// which sends the browser on to the loopback listener by posting the same
// form there (so the identity token stays out of the browser's history); a
// listener made with `acceptsFormPost` takes that form as well as a GET.
// The return page finds the port as the last dot-separated part of the
// state ("<32 random characters>.<port>").
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Dispatch/Task.h"
#include "TarnhollowCore/Domain/Account.h"

namespace tarnhollow::app {

using Log = std::function<void(const std::string&)>;
// Opens an address in the user's default browser; false when that failed.
using OpenURL = std::function<bool(const std::string&)>;

// `bytes` random bytes as unpadded base64url text (24 → 32 characters).
std::string randomString(std::size_t bytes);
// The SHA-256 digest of the text's UTF-8 bytes, as 64 lower-case hex digits
// or as 43 characters of unpadded base64url.
std::string sha256Hex(const std::string& text);
std::string sha256Base64URL(const std::string& text);

// Delivers one value to a waiting task exactly once, from any thread.
template <class T>
class ResumeOnce {
public:
    explicit ResumeOnce(platform::dispatch::Continuation<T> continuation) : continuation_(std::move(continuation)) {}
    void resume(T value) {
        std::optional<platform::dispatch::Continuation<T>> taken;
        {
            std::lock_guard lock(lock_);
            taken.swap(continuation_);
        }
        if (taken) taken->resume(std::move(value));
    }

private:
    std::mutex lock_;
    std::optional<platform::dispatch::Continuation<T>> continuation_;
};

// One browser sign-in page and the loopback listener that hears its answer.
class WebSheet : public std::enable_shared_from_this<WebSheet> {
public:
    using Answer = std::expected<std::string, core::AccountError>;

    // `timeoutSeconds`: how long an unanswered page is waited for before the
    // run ends as cancelled (the user walked away from the browser).
    WebSheet(OpenURL open, Log log, double timeoutSeconds);
    ~WebSheet();

    // Starts listening on 127.0.0.1 for `path` ("/oauthredirect") and
    // answers the redirect address; none when no listener could be made.
    // `acceptsFormPost`: a form posted to the path counts as its answer too.
    std::optional<std::string> listen(const std::string& path, bool acceptsFormPost = false);
    int port() const { return port_; }

    // Opens `page` and waits for the browser to come back with `state`;
    // answers the callback address (for a posted form, the path with the
    // form as its query). `provider` names the provider in texts and logs.
    platform::dispatch::Task<Answer> run(std::string page, std::string provider, std::string state);
    // Ends a waiting run as cancelled (a newer sign-in, a sign-out); never
    // waits for the listener.
    void cancel();

    // The listening socket, the wake pipe and what a callback must carry,
    // shared with the listener's thread.
    struct Listener;

private:
    void stop();

    OpenURL open_;
    Log log_;
    double timeout_;
    int port_ = 0;
    std::shared_ptr<Listener> listener_;
    std::mutex lock_;
    std::shared_ptr<ResumeOnce<Answer>> waiting_;
};

// The endpoints of the providers; tests point them at loopback servers.
struct ProviderEndpoints {
    std::string appleAuthorize = "https://appleid.apple.com/auth/authorize";
    std::string googleAuthorize = "https://accounts.google.com/o/oauth2/v2/auth";
    std::string googleToken = "https://oauth2.googleapis.com/token";
};

// What Apple confirmed.
struct AppleCredential {
    std::string token;
    std::optional<std::string> given;
    std::optional<std::string> family;
};

// Google sign-in for one run: the page, the callback, the code exchange.
class GoogleSignIn {
public:
    GoogleSignIn(std::string clientID, std::shared_ptr<WebSheet> sheet, ProviderEndpoints endpoints, Log log);

    // Google's ID token for a page that carried `hashedNonce`.
    platform::dispatch::Task<std::expected<std::string, core::AccountError>> run(std::string hashedNonce);
    // Exchanges the code at the token endpoint.
    platform::dispatch::Task<std::expected<std::string, core::AccountError>> token(std::string code,
                                                                                   std::string verifier,
                                                                                   std::string redirect);

    const std::shared_ptr<WebSheet>& sheet() const { return sheet_; }

private:
    std::string clientID_;
    std::shared_ptr<WebSheet> sheet_;
    ProviderEndpoints endpoints_;
    Log log_;
};

// Apple's web sign-in for one run.
class AppleWebPage {
public:
    AppleWebPage(std::string servicesID, std::string returnURL, std::shared_ptr<WebSheet> sheet,
                 ProviderEndpoints endpoints);

    platform::dispatch::Task<std::expected<AppleCredential, core::AccountError>> run(std::string hashedNonce);
    const std::shared_ptr<WebSheet>& sheet() const { return sheet_; }

private:
    std::string servicesID_;
    std::string returnURL_;
    std::shared_ptr<WebSheet> sheet_;
    ProviderEndpoints endpoints_;
};

}  // namespace tarnhollow::app
