/*
 * Turns each operation on another application's elements into one JSON request to the desktop and
 * its answer into a value or an AXError number. Element calls pass through send, which adds the
 * process and element name, and then exchange; the batch read and key posting call exchange
 * directly. The trust check talks to the desktop itself because its answer has another form. An
 * element holds only a process id, a name, a timeout and a shared desktop, so nothing read is
 * cached.
 */
#include "Platform/Accessibility/Accessibility.h"

#include "Platform/Foundation/JSON.h"

namespace tarnhollow::platform::accessibility {

using nlohmann::json;

namespace {

// One request; the answer's value, or its AXError.
std::expected<json, int> exchange(const std::shared_ptr<desktop::Desktop>& desktop, json request, double timeout) {
    // No desktop and no reply both count as cannotComplete, while a reply that is not a JSON
    // object is a failure.
    if (!desktop) return std::unexpected(axError::cannotComplete);
    request["op"] = "ax";
    // A timeout of zero or less becomes one millisecond.
    auto answer = desktop->automate(request.dump(), timeout > 0 ? timeout : 0.001);
    if (!answer) return std::unexpected(axError::cannotComplete);
    json document = foundation::json::parse(*answer).value_or(nullptr);
    if (!document.is_object()) return std::unexpected(axError::failure);
    if (auto error = document.find("error"); error != document.end()) {
        return std::unexpected(error->value("number", axError::failure));
    }
    // A success that carries no value reads as null; setting and performing ignore it.
    return document.value("value", json(nullptr));
}

}  // namespace

// Sends nothing, so a process that does not exist shows only in the error of a later request.
AXElement AXElement::application(std::int32_t pid, std::shared_ptr<desktop::Desktop> desktop) {
    return AXElement(pid, "app", std::move(desktop));
}

std::expected<json, int> AXElement::send(json request) const {
    request["pid"] = pid_;
    request["element"] = name_;
    return exchange(desktop_, std::move(request), timeout_);
}

std::expected<json, int> AXElement::copyAttribute(const std::string& attribute) const {
    return send(json{{"get", attribute}});
}

int AXElement::setAttribute(const std::string& attribute, const json& value) const {
    auto answer = send(json{{"set", attribute}, {"value", value}});
    return answer ? axError::success : answer.error();
}

int AXElement::performAction(const std::string& action) const {
    auto answer = send(json{{"perform", action}});
    return answer ? axError::success : answer.error();
}

// The first element supplies the process, desktop and timeout for the whole batch, so elements of
// different processes must not be mixed.
std::expected<AXElement::AttributeRows, int> AXElement::copyAttributeValues(
    const std::vector<AXElement>& elements, const std::vector<std::string>& attributes) {
    if (elements.empty()) return AttributeRows{};
    json names = json::array();
    for (const auto& element : elements) names.push_back(element.name_);
    const AXElement& first = elements.front();
    auto answer = exchange(first.desktop_, json{{"pid", first.pid_}, {"elements", names}, {"getMany", attributes}},
                           first.timeout_);
    if (!answer) return std::unexpected(answer.error());
    // Rows are matched to elements by position, so a different count makes the whole answer
    // unusable.
    if (!answer->is_array() || answer->size() != elements.size()) return std::unexpected(axError::failure);
    AttributeRows rows;
    for (const auto& row : *answer) {
        std::vector<std::expected<json, int>> cells;
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            // A short or malformed row is filled up with failures, keeping one cell per attribute.
            // For three attributes, a row of {"value": "OK"} and {"error": -25212} gives "OK",
            // -25212 and failure.
            const json cell = row.is_array() && i < row.size() ? row[i] : json(nullptr);
            if (cell.is_object() && cell.contains("value")) {
                cells.emplace_back(cell["value"]);
            } else {
                cells.emplace_back(
                    std::unexpected(cell.is_object() ? cell.value("error", axError::failure) : axError::failure));
            }
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::expected<json, int> AXElement::tree() const { return send(json{{"tree", true}}); }

void AXElement::setMessagingTimeout(double seconds) { timeout_ = seconds; }

std::optional<AXElement> AXElement::element(const json& value) const {
    if (!value.is_object()) return std::nullopt;
    auto found = value.find("element");
    if (found == value.end() || !found->is_string()) return std::nullopt;
    // The new element takes over this one's timeout as well as its process and desktop.
    AXElement made(pid_, found->get<std::string>(), desktop_);
    made.timeout_ = timeout_;
    return made;
}

// Items that name no element are skipped, so positions in the result need not match those in the
// array.
std::vector<AXElement> AXElement::elements(const json& value) const {
    std::vector<AXElement> out;
    if (!value.is_array()) return out;
    for (const auto& item : value) {
        if (auto made = element(item)) out.push_back(*made);
    }
    return out;
}

bool isProcessTrusted(const std::shared_ptr<desktop::Desktop>& desktop) {
    return isProcessTrustedWithOptions(desktop, {});
}

// Expects a bare JSON Boolean, which exchange would refuse as not being an object. No desktop, no
// reply and an unreadable reply all come out as false.
bool isProcessTrustedWithOptions(const std::shared_ptr<desktop::Desktop>& desktop, TrustCheckOptions options) {
    if (!desktop) return false;
    json request{{"op", "accessibilityTrusted"}};
    if (options.prompt) request["prompt"] = true;
    auto answer = desktop->automate(request.dump(), 6.0);
    if (!answer) return false;
    json value = foundation::json::parse(*answer).value_or(nullptr);
    return value.is_boolean() && value.get<bool>();
}

// Names no element, only the process, and waits at most a fixed 6 seconds. The characters are left
// out of the request when empty.
int postKeyEvent(const std::shared_ptr<desktop::Desktop>& desktop, std::int32_t pid, std::uint16_t keyCode,
                 bool keyDown, std::uint64_t flags, const std::string& characters) {
    json request{{"pid", pid}, {"keyCode", keyCode}, {"down", keyDown}, {"flags", flags}};
    if (!characters.empty()) request["chars"] = characters;
    auto answer = exchange(desktop, std::move(request), 6.0);
    return answer ? axError::success : answer.error();
}

}  // namespace tarnhollow::platform::accessibility
