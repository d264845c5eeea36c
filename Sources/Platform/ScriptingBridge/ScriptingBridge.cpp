/*
 * Drives another application's objects by sending JSON requests through the desktop and turning
 * the answers back into values. An object is held as a reference, a path of steps from the
 * application, whose own path is empty. Asking for a collection or an element by id only extends
 * the path, while reading a property, counting or closing sends a request. The values obtained
 * from one application share a Connection, so its timeout and error handler apply to them too. A
 * failed request goes to that handler and yields an empty result, while misuse of a value raises a
 * ScriptingException.
 */
#include "Platform/ScriptingBridge/ScriptingBridge.h"

#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "Platform/Foundation/JSON.h"

namespace tarnhollow::platform::scripting {

using nlohmann::json;

// What every object of one application shares: the desktop, the process, the
// timeout and the delegate.
class Connection {
public:
    Connection(std::int32_t pid, std::shared_ptr<desktop::Desktop> desktop) : pid(pid), desktop(std::move(desktop)) {}

    std::int32_t pid;
    std::shared_ptr<desktop::Desktop> desktop;
    std::int64_t ticks = 7200;  // two minutes, the platform's default
    std::function<void(const ScriptingError&)> onError;

    // One Apple event; its value, or nothing after telling the delegate.
    std::optional<json> send(json request) {
        request["op"] = "script";
        request["pid"] = pid;
        // Ticks are sixtieths of a second, so the default 7200 is 120 seconds. A timeout of zero
        // or below becomes one millisecond.
        double seconds = static_cast<double>(ticks) / 60.0;
        auto answer = desktop->automate(request.dump(), seconds > 0 ? seconds : 0.001);
        if (!answer) {
            // The wording of the desktop's error is all that tells a timeout from an application
            // that is gone. If that message changes, timeouts will be reported as -600.
            bool late = answer.error().message.find("no answer") != std::string::npos;
            fail(late ? ScriptingError{-1712, "AppleEvent timed out."}
                      : ScriptingError{-600, "Application isn't running."});
            return std::nullopt;
        }
        // An answer that cannot be parsed becomes null and so falls into the same -1700 case as
        // one that is not an object.
        json document = foundation::json::parse(*answer).value_or(nullptr);
        if (!document.is_object()) {
            fail(ScriptingError{-1700, "Can't convert types."});
            return std::nullopt;
        }
        // An error wins over any value in the same answer. One without a number is reported as
        // -10000.
        if (auto error = document.find("error"); error != document.end()) {
            fail(ScriptingError{error->value("number", -10000), error->value("message", std::string())});
            return std::nullopt;
        }
        // Success without a value returns JSON null, which callers can tell apart from the nullopt
        // of a failure.
        return document.value("value", json(nullptr));
    }

    void fail(const ScriptingError& error) {
        // With no handler set the error is dropped, and the caller sees only the empty result.
        if (onError) onError(error);
    }
};

// The state of an element created locally but not yet added to a collection. Copies of the SBValue
// share it, so once addObject() fills in `ref`, each copy can reach the new element.
struct SBValue::Pending {
    std::string className;
    json properties = json::object();
    json ref;  // set once made
};

namespace {

// Class codes of the scripting dictionaries the system drives.
std::string className(std::uint32_t code) {
    static const std::map<std::uint32_t, std::string> names{
        {fourCC("cwin"), "window"}, {fourCC("CrTb"), "tab"}, {fourCC("docu"), "document"}, {fourCC("bTab"), "tab"}};
    auto found = names.find(code);
    // An unknown code is spelled out in hex: "abcd" gives "class 61626364".
    return found == names.end() ? fmt::format("class {:08x}", code) : found->second;
}

// These keys make valueForKey() return an element array without asking the application; other keys
// are fetched as properties.
bool isCollection(const std::string& key) { return key == "windows" || key == "tabs" || key == "documents"; }

// Works on a copy, so the parent's path stays as it was. A reference that is not an array starts a
// new path.
json appended(const json& ref, json step) {
    json out = ref.is_array() ? ref : json::array();
    out.push_back(std::move(step));
    return out;
}

[[noreturn]] void raise(std::string name, std::string reason) {
    throw ScriptingException{std::move(name), std::move(reason)};
}

}  // namespace

std::string ScriptingError::description() const {
    return fmt::format("Error Domain=NSOSStatusErrorDomain Code={} \"{}\"", code, message);
}

// Catches only ScriptingException and returns its name and reason as one string. Other exceptions
// pass through, and nullopt means the body finished.
std::optional<std::string> catchException(const std::function<void()>& body) {
    try {
        body();
    } catch (const ScriptingException& exception) {
        return exception.name + ": " + exception.reason;
    }
    return std::nullopt;
}

namespace {

// When asking, the call may last as long as the person takes to answer, hence an hour against ten
// seconds. No answer, unreadable JSON or a value that is not a whole number gives -600.
int automationStatus(const std::shared_ptr<desktop::Desktop>& desktop, const std::string& bundleID, bool ask) {
    auto answer = desktop->automate(json{{"op", "automationPermission"}, {"bundleID", bundleID}, {"ask", ask}}.dump(),
                                    ask ? 3600.0 : 10.0);
    if (!answer) return -600;
    json value = foundation::json::parse(*answer).value_or(nullptr);
    return foundation::json::wholeNumber<int>(value).value_or(-600);
}

}  // namespace

int determinePermissionToAutomate(const std::shared_ptr<desktop::Desktop>& desktop, const std::string& bundleID,
                                  bool ask) {
    if (!desktop) return -600;
    int status = automationStatus(desktop, bundleID, ask);
    if (!ask) return status;
    // Still undetermined after asking: the desktop's prompt is on screen and
    // the call waits for the person's answer, as the platform's does (an hour
    // at most).
    constexpr auto poll = std::chrono::milliseconds(250);
    // Status -1744 means consent is still needed. 14400 rounds of 250 milliseconds make 3600
    // seconds, and if the answer has not come by then, -1744 is what the caller gets.
    for (int waited = 0; status == -1744 && waited < 3600 * 4; ++waited) {
        std::this_thread::sleep_for(poll);
        // Polls without asking, so that waiting does not request the prompt again.
        status = automationStatus(desktop, bundleID, false);
    }
    return status;
}

// Packs the characters with the first in the highest byte: "cwin" gives 0x6377696e. Beyond four
// characters the earliest ones are shifted out. Reading them as unsigned keeps bytes above 0x7f
// from spilling into the higher bits.
std::uint32_t fourCC(const std::string& code) {
    std::uint32_t value = 0;
    for (unsigned char c : code) value = (value << 8) | c;
    return value;
}

// Values ------------------------------------------------------------------------

SBValue SBValue::of(std::string text) {
    SBValue value;
    value.kind_ = Kind::text;
    value.text_ = std::move(text);
    return value;
}

SBValue SBValue::of(double number) {
    SBValue value;
    value.kind_ = Kind::number;
    value.number_ = number;
    return value;
}

SBValue SBValue::of(bool flag) {
    SBValue value;
    value.kind_ = Kind::boolean;
    value.boolean_ = flag;
    return value;
}

SBValue SBValue::of(const Rect& rect) {
    SBValue value;
    value.kind_ = Kind::rect;
    value.rect_ = rect;
    return value;
}

std::string SBValue::description() const {
    switch (kind_) {
        case Kind::none: return "(null)";
        case Kind::text: return text_;
        case Kind::number: {
            // Whole numbers print without a fraction, so 3.0 gives "3" and 2.5 stays "2.5". The
            // bound of 1e15 keeps the cast well inside the 64-bit range.
            if (std::isfinite(number_) && number_ == std::floor(number_) && std::fabs(number_) < 1e15) {
                return fmt::format("{}", static_cast<std::int64_t>(number_));
            }
            return fmt::format("{}", number_);
        }
        case Kind::boolean: return boolean_ ? "1" : "0";
        case Kind::rect:
            // Doubled braces are fmt's escape for a single one, so the text reads {{x, y}, {width,
            // height}} after the prefix.
            return fmt::format("NSRect: {{{{{}, {}}}, {{{}, {}}}}}", rect_.x, rect_.y, rect_.width, rect_.height);
        case Kind::list: {
            std::string out = "(";
            for (std::size_t i = 0; i < list_.size(); ++i) out += (i ? ", " : "") + list_[i].description();
            return out + ")";
        }
        case Kind::object: return "<SBObject @" + ref_.dump() + ">";
        case Kind::elements: return "<SBElementArray @" + ref_.dump() + ">";
    }
    return "";
}

json SBValue::toJSON() const {
    switch (kind_) {
        case Kind::none: return nullptr;
        case Kind::text: return text_;
        case Kind::number: return number_;
        case Kind::boolean: return boolean_;
        case Kind::rect: return json{{"x", rect_.x}, {"y", rect_.y}, {"width", rect_.width}, {"height", rect_.height}};
        case Kind::list: {
            json out = json::array();
            for (const auto& item : list_) out.push_back(item.toJSON());
            return out;
        }
        case Kind::object:
        // An element that started out pending is sent by the reference it got when it was added;
        // other values use their own.
        case Kind::elements: return json{{"ref", pending_ && pending_->ref.is_array() ? pending_->ref : ref_}};
    }
    return nullptr;
}

SBValue SBValue::fromJSON(const json& value, const std::shared_ptr<Connection>& connection) {
    SBValue out;
    if (value.is_string()) return of(value.get<std::string>());
    if (value.is_boolean()) return of(value.get<bool>());
    // Integers and fractions alike are held as double, so whole numbers beyond 2^53 may lose their
    // last digits.
    if (value.is_number()) return of(value.get<double>());
    if (value.is_array()) {
        out.kind_ = Kind::list;
        for (const auto& item : value) out.list_.push_back(fromJSON(item, connection));
        return out;
    }
    if (value.is_object()) {
        // Tested before the rectangle, so an answer holding "ref" becomes an object even if it
        // also has a width and height. The connection goes with it, so that it can be queried in
        // turn.
        if (value.contains("ref")) {
            out.kind_ = Kind::object;
            out.ref_ = value["ref"];
            out.connection_ = connection;
            return out;
        }
        if (value.contains("width") && value.contains("height")) {
            return of(Rect{value.value("x", 0.0), value.value("y", 0.0), value.value("width", 0.0),
                           value.value("height", 0.0)});
        }
    }
    return out;
}

// Objects and element arrays ----------------------------------------------------------

SBValue SBValue::valueForKey(const std::string& key) const {
    // Plain values such as text or numbers have nothing to ask, so a key on them raises instead of
    // returning an empty value.
    if (!connection_ || (kind_ != Kind::object && kind_ != Kind::elements)) {
        raise("NSUnknownKeyException", "[" + description() +
                                           " valueForUndefinedKey:]: this class is not key value "
                                           "coding-compliant for the key " +
                                           key + ".");
    }
    json ref = pending_ ? pending_->ref : ref_;
    if (pending_ && !ref.is_array()) return none();  // never made
    // The path grows step by step. "windows" on the application gives [{"elements":"windows"}],
    // index 0 turns that step into {"elements":"windows","index":0}, and "tabs" on that window
    // appends {"elements":"tabs"}.
    if (kind_ == Kind::object && isCollection(key)) {
        SBValue array;
        array.kind_ = Kind::elements;
        array.connection_ = connection_;
        array.ref_ = appended(ref, json{{"elements", key}});
        return array;
    }
    // A key on an element array is sent as one request carrying the array's own path, not one for
    // each element.
    auto answer = connection_->send(json{{"event", "get"}, {"ref", ref}, {"property", key}});
    if (!answer) return none();
    return fromJSON(*answer, connection_);
}

void SBValue::setValueForKey(const std::string& key, const SBValue& value) const {
    // Stricter than reading: an element array can be asked for a key but not given one.
    if (!connection_ || kind_ != Kind::object) {
        raise("NSUnknownKeyException", "[" + description() +
                                           " setValue:forUndefinedKey:]: this class is not key "
                                           "value coding-compliant for the key " +
                                           key + ".");
    }
    json ref = pending_ ? pending_->ref : ref_;
    connection_->send(json{{"event", "set"}, {"ref", ref}, {"property", key}, {"value", value.toJSON()}});
}

// Each call on an element array is a fresh request. A failed request or an answer that is not a
// whole number counts as 0, so only the error handler can tell failure from an empty collection.
std::size_t SBValue::count() const {
    if (kind_ == Kind::list) return list_.size();
    if (kind_ != Kind::elements) raise("NSInvalidArgumentException", "-count sent to an object that is not an array");
    auto answer = connection_->send(json{{"event", "count"}, {"ref", ref_}});
    return answer ? foundation::json::wholeNumber<std::size_t>(*answer).value_or(0) : 0;
}

SBValue SBValue::objectAtIndex(std::size_t index) const {
    if (kind_ == Kind::list) {
        if (index >= list_.size()) {
            raise("NSRangeException", fmt::format("index {} beyond bounds [0 .. {}]", index, list_.size()));
        }
        return list_[index];
    }
    // Each access to an element array asks for the count again, so a loop over n elements sends n
    // requests before it reads anything. With three elements, index 3 raises.
    std::size_t size = count();
    if (index >= size) {
        raise("NSRangeException", size == 0 ? fmt::format("index {} beyond bounds for empty array", index)
                                            : fmt::format("index {} beyond bounds [0 .. {}]", index, size - 1));
    }
    json ref = ref_;
    // The index goes into the last step, the one naming the collection, and on a copy, so the
    // array itself can be used again. The element holds its position only, not an identity.
    ref.back()["index"] = index;
    SBValue element;
    element.kind_ = Kind::object;
    element.connection_ = connection_;
    element.ref_ = ref;
    return element;
}

SBValue SBValue::objectWithID(const SBValue& id) const {
    if (kind_ != Kind::elements)
        raise("NSInvalidArgumentException", "-objectWithID: sent to an object that is not an element array");
    json ref = ref_;
    // Nothing is sent here, so whether the id exists is not checked. Unlike an index, the id does
    // not depend on the element's place in the collection.
    ref.back()["id"] = id.toJSON();
    SBValue element;
    element.kind_ = Kind::object;
    element.connection_ = connection_;
    element.ref_ = ref;
    return element;
}

void SBValue::addObject(const SBValue& element) const {
    // Only values from newElement() carry pending state, so an element read from the application
    // cannot be added.
    if (kind_ != Kind::elements || !element.pending_) {
        raise("NSInvalidArgumentException", "-addObject: takes a new element, added to an element array");
    }
    auto answer = connection_->send(json{{"event", "make"},
                                         {"ref", ref_},
                                         {"class", element.pending_->className},
                                         {"properties", element.pending_->properties}});
    // The write goes through the shared pending state, which is why it works on a const element.
    // If making it failed, the reference stays unset and valueForKey() on the element keeps
    // returning an empty value.
    if (answer && answer->is_object() && answer->contains("ref")) element.pending_->ref = (*answer)["ref"];
}

bool SBValue::respondsTo(const std::string& command) const {
    // "close" is the one command known here, and only for single objects, not element arrays. A
    // new element that has not been added has no path yet and so answers false.
    if (command != "close" || kind_ != Kind::object) return false;
    json ref = pending_ ? pending_->ref : ref_;
    return ref.is_array() && !ref.empty();  // windows and tabs close; the application does not
}

void SBValue::close() const {
    // This check also guarantees a non-empty path for the request below, so a close is never sent
    // for the application itself.
    if (!respondsTo("close")) raise("NSInvalidArgumentException", "-close sent to " + description());
    connection_->send(json{{"event", "close"}, {"ref", pending_ ? pending_->ref : ref_}});
}

// The application -------------------------------------------------------------------

std::shared_ptr<SBApplication> SBApplication::forProcess(std::int32_t pid, std::shared_ptr<desktop::Desktop> desktop) {
    // Returns null without a desktop, for a pid that is not positive, and for a process that is
    // unknown or has ended. This is checked only here; if the application quits later, the
    // requests themselves fail.
    if (!desktop || pid <= 0) return nullptr;
    auto app = desktop->app(pid);
    if (!app || app->terminated) return nullptr;
    return std::shared_ptr<SBApplication>(new SBApplication(std::make_shared<Connection>(pid, std::move(desktop))));
}

void SBApplication::setErrorHandler(std::function<void(const ScriptingError&)> handler) {
    connection_->onError = std::move(handler);
}

// In ticks, so 600 means ten seconds. It applies from the next request on, also for values
// obtained earlier, since they share the connection.
void SBApplication::setTimeout(std::int64_t ticks) { connection_->ticks = ticks; }
std::int64_t SBApplication::timeout() const { return connection_->ticks; }
std::int32_t SBApplication::processIdentifier() const { return connection_->pid; }

SBValue SBApplication::valueForKey(const std::string& key) const {
    SBValue root;
    root.kind_ = SBValue::Kind::object;
    root.connection_ = connection_;
    // The empty path stands for the application itself. Going through a temporary root value gives
    // it the same handling of collections and properties as other objects.
    root.ref_ = json::array();
    return root.valueForKey(key);
}

void SBApplication::setValueForKey(const std::string& key, const SBValue& value) const {
    connection_->send(json{{"event", "set"}, {"ref", json::array()}, {"property", key}, {"value", value.toJSON()}});
}

void SBApplication::activate() const { connection_->send(json{{"event", "activate"}, {"ref", json::array()}}); }

// Only records the class and properties; the application hears of the element when addObject()
// sends them. The properties are turned into JSON now, so changing the caller's map later has no
// effect.
SBValue SBApplication::newElement(std::uint32_t classCode, const std::map<std::string, SBValue>& properties) const {
    SBValue element;
    element.kind_ = SBValue::Kind::object;
    element.connection_ = connection_;
    element.pending_ = std::make_shared<SBValue::Pending>();
    element.pending_->className = className(classCode);
    for (const auto& [key, value] : properties) element.pending_->properties[key] = value.toJSON();
    return element;
}

}  // namespace tarnhollow::platform::scripting
