// Sends a feedback draft to the feedback server as a multipart form, with
// an optional screenshot and diagnostics archive, and turns the server's
// answer into success or a `FeedbackError`. Created only when the bundle
// names a usable feedback address (TNFeedbackURL: https, or plain http to a
// loopback host); the request goes to that address with "v1/feedback"
// appended. The server's own refusal text is shown as plain text, stripped
// of control characters and cut to `detailLimit` characters.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/UUID.h"
#include "TarnhollowApp/Bundle.h"
#include "TarnhollowApp/HTTPPost.h"
#include "TarnhollowCore/Services/MultipartForm.h"
#include "TarnhollowCore/Services/OptionalServices.h"

namespace tarnhollow::app {

class LiveFeedback final : public core::FeedbackService {
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::size_t diagnosticsLimit = 10'000'000;
    static constexpr std::size_t detailLimit = 300;
    static constexpr long timeoutSeconds = 60;

    // What goes with every message besides the draft.
    struct Facts {
        std::string appVersion;  // "1.4 (212)"
        std::string shortVersion;
        std::string osVersion;  // "Linux 6.1.0"
        std::string locale;
    };

    // None without a usable TNFeedbackURL.
    static std::shared_ptr<LiveFeedback> make(const Bundle& bundle);
    static bool isAllowed(std::string_view url);

    const std::string& endpoint() const { return endpoint_; }

    platform::dispatch::Task<std::expected<void, core::FeedbackError>> send(core::FeedbackDraft draft,
                                                                            platform::foundation::UUID key) override;

    // The form of a draft, in the field order the server reads.
    static core::MultipartForm form(const core::FeedbackDraft& draft, const Facts& facts,
                                    const std::optional<Bytes>& diagnostics, std::string boundary);
    // The outcome of an answer (or of a transport failure), with its log line.
    static std::expected<void, core::FeedbackError> outcome(const std::expected<HTTPAnswer, std::string>& answer,
                                                            core::FeedbackKind kind);

    // Makes the diagnostics archive (off the main thread); replaceable in tests.
    std::function<std::optional<Bytes>(const std::string& appVersion)> diagnostics;
    Facts facts;

private:
    explicit LiveFeedback(std::string endpoint) : endpoint_(std::move(endpoint)) {}
    std::string endpoint_;
};

// The facts of the running app and system.
LiveFeedback::Facts currentFacts(const Bundle& bundle);

}  // namespace tarnhollow::app
