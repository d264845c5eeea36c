/*
 * Turns signals into JSON and posts them in order on a private serial queue. The bundle's settings
 * are read once, in the constructor; without an app identifier sending does nothing. The queued
 * work carries its own copies of text and address, so it does not reach back into the object.
 * Asking for deletion takes a separate path: it builds a mail address and hands it to the opener.
 */
#include "TarnhollowApp/LiveTelemetry.h"

#include <nlohmann/json.hpp>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Text.h"
#include "TarnhollowApp/HTTPPost.h"
#include "TarnhollowApp/URLOpener.h"
#include "TarnhollowCore/Domain/Copy/CopySettings.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

using platform::foundation::UUID;

namespace {

constexpr std::string_view defaultCollector = "https://usage.velmorra.io/v1/signals";

// Works byte by byte, so a UTF-8 character of two bytes becomes two escapes. A space is 32: its
// high half 2 and low half 0 give %20. The bytes are read as unsigned, which keeps both halves
// within the 16 hex digits.
std::string percentEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

LiveTelemetry::LiveTelemetry(const Bundle& bundle, Opener open)
    : open_(std::move(open)), queue_(std::make_shared<platform::dispatch::SerialQueue>("tarnhollow.telemetry")) {
    if (auto id = bundle.string("TNTelemetryAppID")) {
        std::string trimmed = platform::foundation::text::trimmingSpacesAndTabs(*id);
        if (!trimmed.empty()) appID_ = std::move(trimmed);
    }
    testMode_ = bundle.boolean("TNTelemetryTestMode").value_or(true);
    auto url = bundle.string("TNTelemetryURL", isAllowedServiceAddress, allowedServiceAddressKind);
    collector_ = url.value_or(std::string(defaultCollector));
}

std::string LiveTelemetry::body(const core::TelemetrySignal& signal, const UUID& installID) const {
    // Started as an object so that a signal without parameters sends {} and not null.
    nlohmann::json parameters = nlohmann::json::object();
    for (const auto& [key, value] : signal.parameters) parameters[key] = value;
    return platform::foundation::json::dump(nlohmann::json{{"appID", appID_.value_or("")},
                                                           {"type", signal.name},
                                                           {"user", installID.uuidString()},
                                                           {"testMode", testMode_},
                                                           {"parameters", parameters}});
}

void LiveTelemetry::send(const core::TelemetrySignal& signal, const UUID& installID) {
    if (!appID_) return;
    if (!started_) {
        // Set at the first signal that passes the test above, so the log says once that counting
        // is on.
        started_ = true;
        engine::log("usage counts: on");
    }
    // The body is made on the caller's thread, before the signal's reference can go out of use.
    std::string text = body(signal, installID);
    std::string url = collector_;
    queue_->async([url, text = std::move(text)] {
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        (void)post(url, {"Content-Type: application/json"}, bytes, 20, 4096);  // failures stay here
    });
}

// The empty job runs after those already on the serial queue, so its return means they have
// finished, whether or not their posts succeeded.
void LiveTelemetry::flush() {
    queue_->sync([] {});
}

// Subject and body are encoded separately, so a space or an ampersand in the text cannot break up
// the address.
std::string LiveTelemetry::deletionAddress(const UUID& installID) {
    return "mailto:" + std::string(core::Copy::supportEmail) +
           "?subject=" + percentEncoded("Delete my Tarnhollow usage data") +
           "&body=" + percentEncoded("Please delete the usage data sent with this ID: " + installID.uuidString());
}

// True means that the opener accepted the draft's address, not that a mail was sent. Without an
// opener the answer is false.
bool LiveTelemetry::requestDeletion(const UUID& installID) {
    if (!open_) return false;
    return open_(deletionAddress(installID));
}

// An empty program is looked up once, here, and the result is kept in the returned function for
// later openings.
LiveTelemetry::Opener LiveTelemetry::defaultOpener(std::filesystem::path program) {
    if (program.empty()) program = xdgOpen();
    return [program = std::move(program)](const std::string& address) { return openWith(program, address); };
}

}  // namespace tarnhollow::app
