/*
 * Turns a feedback draft into one HTTP post and the reply into success or an error. The factory
 * builds the endpoint and fills in the facts and the archive maker, both of which a send copies
 * before it leaves the calling thread. The send then runs on the shared pool, where it makes the
 * archive, builds the form and posts it. It returns to the main thread to map the answer, so its
 * caller gets the result there.
 */
#include "TarnhollowApp/LiveFeedback.h"

#include <sys/utsname.h>

#include <cctype>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Text.h"
#include "Platform/System/Folders.h"
#include "Platform/System/RegularFile.h"
#include "TarnhollowEngine/Foundation/Diagnostics.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::app {

using core::FeedbackDraft;
using core::FeedbackError;
using platform::dispatch::Task;
namespace fs = std::filesystem;

namespace {

// Shown when a refusal carries no usable text of its own.
constexpr std::string_view notSent = "That couldn't be sent.";

// The server's words as plain text: control characters out, a sane length.
std::string plainDetail(const std::string& detail) {
    // The loop variable is unsigned because bytes of 0x80 and above, as in UTF-8 text, would be
    // negative in a signed char and count as control characters.
    std::string clean;
    for (unsigned char c : detail) {
        if (c < 0x20 || c == 0x7F) {
            // A space instead of nothing keeps words apart: "a\nb" becomes "a b", not "ab".
            clean += ' ';
        } else {
            clean += static_cast<char>(c);
        }
    }
    // Trimming comes before the cut, so leading blanks don't use up the limit.
    return platform::foundation::text::prefix(platform::foundation::text::trimmingWhitespace(clean),
                                              LiveFeedback::detailLimit);
}

// Runs on a pool thread during a send. A failure or an oversized archive gives an empty result,
// and the message then goes out without diagnostics.
std::optional<LiveFeedback::Bytes> makeDiagnostics(const std::string& appVersion) {
    // A random name keeps two sends at the same time out of each other's scratch folder.
    const fs::path scratch = platform::system::temporaryRoot() /
                             ("tarnhollow-feedback-" + platform::foundation::UUID::random().uuidString());
    std::optional<LiveFeedback::Bytes> result;
    auto archive = engine::Diagnostics::exportArchive(scratch, appVersion, engine::Recovery::directory());
    if (!archive) {
        engine::log("feedback: diagnostics couldn't be made; sent without them");
    } else if (auto bytes = platform::system::readRegularFile(
                   {.file = *archive, .maximumBytes = LiveFeedback::diagnosticsLimit, .followLinks = false})) {
        // An archive over the limit is not sent, so it is not read either.
        result = std::move(*bytes);
    }
    std::error_code ignored;
    // The archive's bytes are already in memory here. The error code overload keeps a failed
    // cleanup from throwing and losing them.
    fs::remove_all(scratch, ignored);
    return result;
}

}  // namespace

bool LiveFeedback::isAllowed(std::string_view url) { return isAllowedServiceAddress(url); }

std::shared_ptr<LiveFeedback> LiveFeedback::make(const Bundle& bundle) {
    // The address is checked here, once; without a usable one there is no service object at all.
    auto url = bundle.string("TNFeedbackURL", isAllowedServiceAddress, allowedServiceAddressKind);
    if (!url) return nullptr;
    std::string endpoint = *url;
    // A configured path of "/api" and one of "/api/" both end up as "/api/v1/feedback".
    if (!endpoint.ends_with('/')) endpoint += '/';
    endpoint += "v1/feedback";
    auto feedback = std::shared_ptr<LiveFeedback>(new LiveFeedback(std::move(endpoint)));
    feedback->facts = currentFacts(bundle);
    feedback->diagnostics = makeDiagnostics;
    return feedback;
}

LiveFeedback::Facts currentFacts(const Bundle& bundle) {
    LiveFeedback::Facts facts;
    facts.shortVersion = bundle.string("CFBundleShortVersionString").value_or("0");
    facts.appVersion = facts.shortVersion + " (" + bundle.string("CFBundleVersion").value_or("0") + ")";
    struct utsname name {};
    // If the system call fails, the version reads "Linux 0.0.0".
    std::string release = ::uname(&name) == 0 ? name.release : "0.0.0";
    // major.minor.patch of the kernel release ("6.1.0-18-amd64" → "6.1.0").
    std::size_t end = release.find_first_not_of("0123456789.");
    // For "6.1.0-18-amd64" the first other character is at index 5, which leaves "6.1.0". A
    // release of digits and dots alone gives npos, and substr then keeps it whole.
    facts.osVersion = "Linux " + release.substr(0, end);
    facts.locale = platform::foundation::text::currentLocale();
    return facts;
}

core::MultipartForm LiveFeedback::form(const FeedbackDraft& draft, const Facts& facts,
                                       const std::optional<Bytes>& diagnostics, std::string boundary) {
    core::MultipartForm form(std::move(boundary));
    (void)form.add("kind", core::rawValue(draft.kind));
    (void)form.add("message", platform::foundation::text::trimmingWhitespace(draft.message));
    // Rating and reply address are left out entirely when absent, not sent as blank fields.
    if (draft.rating) (void)form.add("rating", std::to_string(*draft.rating));
    if (auto reply = draft.replyAddress()) (void)form.add("email", *reply);
    (void)form.add("app_version", facts.appVersion);
    (void)form.add("os_version", facts.osVersion);
    (void)form.add("locale", facts.locale);
    if (draft.screenshot) {
        const Bytes& shot = *draft.screenshot;
        // The type is told from the first four bytes of the PNG signature. Whatever doesn't match,
        // including data shorter than four bytes, is labelled JPEG; the size test comes first so
        // that no byte past the end is read.
        const bool png = shot.size() >= 4 && shot[0] == 0x89 && shot[1] == 0x50 && shot[2] == 0x4E && shot[3] == 0x47;
        (void)form.addFile("screenshot", png ? "screenshot.png" : "screenshot.jpg", png ? "image/png" : "image/jpeg",
                           shot);
    }
    // The limit is inclusive and checked again here, since the archive maker can be replaced by
    // one that doesn't apply it.
    if (draft.includeDiagnostics && diagnostics && diagnostics->size() <= diagnosticsLimit) {
        (void)form.addFile("diagnostics", "diagnostics.zip", "application/zip", *diagnostics);
    }
    return form;
}

std::expected<void, FeedbackError> LiveFeedback::outcome(const std::expected<HTTPAnswer, std::string>& answer,
                                                         core::FeedbackKind kind) {
    // No answer at all: the transport failed, and its text goes to the log only.
    if (!answer) {
        engine::log("feedback not sent: " + answer.error());
        return std::unexpected(FeedbackError::offline());
    }
    const long status = answer->status;
    if (status >= 200 && status <= 299) {
        engine::log("feedback sent (" + std::string(core::rawValue(kind)) + ")");
        return {};
    }
    // Must come before the 4xx range below, which would otherwise report it as a refusal.
    if (status == 429) return std::unexpected(FeedbackError::tooMany());
    if (status >= 400 && status <= 499) {
        engine::log("feedback refused (" + std::to_string(status) + ")");
        auto parsed = platform::foundation::json::parse(answer->body);
        if (parsed && parsed->is_object()) {
            auto detail = parsed->find("detail");
            if (detail != parsed->end() && detail->is_string()) {
                // Cleaning can leave nothing, for example when the detail is only line breaks; the
                // fixed sentence is used then.
                std::string text = plainDetail(detail->get<std::string>());
                if (!text.empty()) return std::unexpected(FeedbackError::refused(std::move(text)));
            }
        }
        return std::unexpected(FeedbackError::refused(std::string(notSent)));
    }
    // What is left, such as a 302 or a 503, is reported the same way as a failed connection.
    engine::log("feedback: the server answered " + std::to_string(status));
    return std::unexpected(FeedbackError::offline());
}

Task<std::expected<void, FeedbackError>> LiveFeedback::send(FeedbackDraft draft, platform::foundation::UUID key) {
    // Facts, address and archive maker are copied first, so the work on the pool reads no member
    // that the main thread might change.
    const Facts known = facts;
    const std::string url = endpoint_;
    auto makeArchive = diagnostics;
    co_await platform::dispatch::resumeOn(platform::dispatch::globalPool());
    std::optional<Bytes> archive;
    if (draft.includeDiagnostics && makeArchive) archive = makeArchive(known.appVersion);
    core::MultipartForm body =
        form(draft, known, archive, "Tarnhollow-" + platform::foundation::UUID::random().uuidString());
    std::string idempotency = key.uuidString();
    // The key comes from the caller, so sending again with the same key repeats the same header
    // value.
    for (char& c : idempotency) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // This call blocks its thread until the answer or the timeout, which is why it runs on the
    // pool.
    auto answer = post(url,
                       {"Content-Type: " + body.contentType(), "Idempotency-Key: " + idempotency,
                        "User-Agent: Tarnhollow/" + known.shortVersion, "Expect:"},
                       body.body(), timeoutSeconds);
    co_await platform::dispatch::resumeOnMain();
    co_return outcome(answer, draft.kind);
}

}  // namespace tarnhollow::app
