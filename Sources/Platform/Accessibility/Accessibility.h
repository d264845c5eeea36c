#pragma once
// Other applications' accessibility trees, as the platform's Accessibility
// interface offers them: an element for an application (by process id) and
// the elements below it, attribute reads, settable attributes, actions, a
// messaging timeout per element, the calling process's trust check (which
// may show the system's prompt), and key events posted to one process.
//
// Every call is one request through the desktop's Automation role and
// answers the platform's error numbers (AXError): 0 for success, -25211 when
// the calling process is not trusted for Accessibility, -25202 for an element
// that is gone, -25205 / -25206 for an attribute or action the element does
// not have, -25212 for an attribute without a value, -25204 when the app does
// not answer within the messaging timeout (or cannot be reached).
//
// Attribute values are JSON: texts, numbers, Booleans, points {"x","y"},
// sizes {"width","height"}, and elements, written {"element": NAME}, alone or
// in arrays; `element(of:)` and `elements(of:)` turn those into AXElements.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Desktop/AXError.h"
#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::platform::accessibility {

namespace axError = desktop::axError;

class AXElement {
public:
    // The application element of a process.
    static AXElement application(std::int32_t pid, std::shared_ptr<desktop::Desktop> desktop);

    std::expected<nlohmann::json, int> copyAttribute(const std::string& attribute) const;
    int setAttribute(const std::string& attribute, const nlohmann::json& value) const;
    int performAction(const std::string& action) const;
    // Several attributes of several elements of one process in one request:
    // one row per element, one value or AXError per attribute, in order. The
    // request's own failure (untrusted, no answer) is the error.
    using AttributeRows = std::vector<std::vector<std::expected<nlohmann::json, int>>>;
    static std::expected<AttributeRows, int> copyAttributeValues(const std::vector<AXElement>& elements,
                                                                 const std::vector<std::string>& attributes);
    // The whole tree below the element, as the desktop's dump shows it.
    std::expected<nlohmann::json, int> tree() const;
    // How long a request to this element may wait, in seconds (6 by default).
    void setMessagingTimeout(double seconds);

    // The element a value names, made from this one (same process and desktop).
    std::optional<AXElement> element(const nlohmann::json& value) const;
    std::vector<AXElement> elements(const nlohmann::json& value) const;

    std::int32_t pid() const { return pid_; }
    const std::string& name() const { return name_; }
    // Two elements are equal when they stand for the same element of the same
    // process, whichever read they came from.
    bool operator==(const AXElement& other) const { return pid_ == other.pid_ && name_ == other.name_; }

private:
    AXElement(std::int32_t pid, std::string name, std::shared_ptr<desktop::Desktop> desktop)
        : pid_(pid), name_(std::move(name)), desktop_(std::move(desktop)) {}
    std::expected<nlohmann::json, int> send(nlohmann::json request) const;

    std::int32_t pid_ = 0;
    std::string name_;
    std::shared_ptr<desktop::Desktop> desktop_;
    double timeout_ = 6.0;
};

// Whether the calling process is trusted for Accessibility.
bool isProcessTrusted(const std::shared_ptr<desktop::Desktop>& desktop);

struct TrustCheckOptions {
    // An untrusted process is shown the system's prompt, once while it is
    // open, which sends the person to the Accessibility settings; the answer
    // stays false until they switch the app on there.
    bool prompt = false;
};
bool isProcessTrustedWithOptions(const std::shared_ptr<desktop::Desktop>& desktop, TrustCheckOptions options);

// Posts one key event to a process (not to the front app): the virtual key
// code, down or up, the modifier flags (Command 0x100000, Shift 0x20000), and
// the characters it types. Answers an AXError.
int postKeyEvent(const std::shared_ptr<desktop::Desktop>& desktop, std::int32_t pid, std::uint16_t keyCode,
                 bool keyDown, std::uint64_t flags = 0, const std::string& characters = {});

}  // namespace tarnhollow::platform::accessibility
