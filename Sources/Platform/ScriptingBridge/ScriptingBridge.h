#pragma once
// Scripting another application through its scripting dictionary, as the
// platform's Scripting Bridge does: an application proxy for a process id,
// objects and element arrays that are references into it, key-value reads
// and writes (a read of a key over an element array is one bulk request with
// one value per element), counting, the element at an index or with an id,
// new elements made from a class code and a property table, close, and
// activation. Every request is one Apple event through the desktop's
// Automation role, limited by the application's timeout (in ticks, 1/60 s).
//
// Failures come back the platform's two ways:
// - an Apple-event failure (refused permission -1743, no such object -1728,
//   a time-out -1712, an app that is not running -600 …) is reported to the
//   application's error handler (the delegate), and the call yields no value;
// - misuse raises: an index beyond an element array raises NSRangeException,
//   a key an object does not have raises NSUnknownKeyException. Raised
//   exceptions are `ScriptingException`s; `catchException` turns one into the
//   text "name: reason".
//
// Objects are not thread-safe; use one application from one thread at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::platform::scripting {

// An Apple-event failure as the delegate receives it.
struct ScriptingError {
    int code = 0;
    std::string message;
    // "Error Domain=NSOSStatusErrorDomain Code=<code> \"<message>\"".
    std::string description() const;
    bool operator==(const ScriptingError&) const = default;
};

// A raised platform exception.
struct ScriptingException {
    std::string name;
    std::string reason;
};

// Runs `body`; the text "name: reason" of a ScriptingException it raised, or
// nothing when it raised none.
std::optional<std::string> catchException(const std::function<void()>& body);

// Whether the calling app may send Apple events to the app with this bundle
// identifier: 0 granted, -1743 denied, -1744 not asked yet, -600 not running.
// With `ask`, an undetermined permission is settled through the desktop's
// prompt first: the call blocks until the person answers it.
int determinePermissionToAutomate(const std::shared_ptr<desktop::Desktop>& desktop, const std::string& bundleID,
                                  bool ask);

// Folds four characters into a class code, first byte most significant.
std::uint32_t fourCC(const std::string& code);

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

class Connection;

// One value of the Scripting Bridge world: nothing, a text, a number, a
// Boolean, a rectangle, a list, an object reference or an element array.
class SBValue {
public:
    enum class Kind { none, text, number, boolean, rect, list, object, elements };

    SBValue() = default;
    Kind kind() const { return kind_; }
    bool isNone() const { return kind_ == Kind::none; }
    bool isText() const { return kind_ == Kind::text; }
    bool isNumber() const { return kind_ == Kind::number; }
    bool isBoolean() const { return kind_ == Kind::boolean; }
    bool isRect() const { return kind_ == Kind::rect; }
    bool isList() const { return kind_ == Kind::list; }
    bool isObject() const { return kind_ == Kind::object; }
    bool isElementArray() const { return kind_ == Kind::elements; }

    const std::string& text() const { return text_; }
    double doubleValue() const { return number_; }
    std::int64_t integerValue() const { return static_cast<std::int64_t>(number_); }
    bool boolValue() const { return kind_ == Kind::boolean ? boolean_ : number_ != 0; }
    const Rect& rect() const { return rect_; }
    const std::vector<SBValue>& list() const { return list_; }
    // The platform's default textual description of the value.
    std::string description() const;

    // Objects and element arrays ---------------------------------------------
    // Reads a key: of an object, its property (an element array for "windows"
    // and "tabs"); of an element array, every element's value in one request.
    SBValue valueForKey(const std::string& key) const;
    void setValueForKey(const std::string& key, const SBValue& value) const;
    // Element arrays.
    std::size_t count() const;
    SBValue objectAtIndex(std::size_t index) const;  // raises NSRangeException beyond the end
    SBValue objectWithID(const SBValue& id) const;   // by the raw id, as read
    // Adds a new element (from SBApplication::newElement) to this array; the
    // element then stands for the object that was made.
    void addObject(const SBValue& element) const;
    // Whether the object answers a command ("close").
    bool respondsTo(const std::string& command) const;
    void close() const;  // raises when the object does not answer close

    static SBValue none() { return SBValue(); }
    static SBValue of(std::string text);
    static SBValue of(const char* text) { return of(std::string(text)); }
    static SBValue of(double number);
    static SBValue of(std::int64_t number) { return of(static_cast<double>(number)); }
    static SBValue of(int number) { return of(static_cast<double>(number)); }
    static SBValue of(bool value);
    static SBValue of(const Rect& rect);

    // The value as the wire carries it; and back, for values that name objects
    // of `connection`.
    nlohmann::json toJSON() const;
    static SBValue fromJSON(const nlohmann::json& value, const std::shared_ptr<Connection>& connection);

private:
    friend class SBApplication;
    struct Pending;  // a new element not yet added
    Kind kind_ = Kind::none;
    std::string text_;
    double number_ = 0;
    bool boolean_ = false;
    Rect rect_;
    std::vector<SBValue> list_;
    std::shared_ptr<Connection> connection_;
    nlohmann::json ref_;                // object or element array
    std::shared_ptr<Pending> pending_;  // a new element
};

class SBApplication {
public:
    // The application running with this process id in the desktop; nothing
    // when the desktop knows no running app with it.
    static std::shared_ptr<SBApplication> forProcess(std::int32_t pid, std::shared_ptr<desktop::Desktop> desktop);

    // Apple-event failures go here (the delegate); without a handler they are dropped.
    void setErrorHandler(std::function<void(const ScriptingError&)> handler);
    // The longest wait for one answer, in ticks of 1/60 s.
    void setTimeout(std::int64_t ticks);
    std::int64_t timeout() const;

    SBValue valueForKey(const std::string& key) const;  // "windows": the window element array
    void setValueForKey(const std::string& key, const SBValue& value) const;
    void activate() const;
    // A new element of the class with these properties, made when added to
    // an element array.
    SBValue newElement(std::uint32_t classCode, const std::map<std::string, SBValue>& properties) const;

    std::int32_t processIdentifier() const;

private:
    explicit SBApplication(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}
    std::shared_ptr<Connection> connection_;
};

}  // namespace tarnhollow::platform::scripting
