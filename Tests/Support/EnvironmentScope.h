#pragma once
// Sets an environment variable (or, given none, removes it) for a scope, and
// puts back what it was when the scope ends.

#include <cstdlib>
#include <optional>
#include <string>

namespace tarnhollow::testing {

class EnvironmentScope {
public:
    // `value` null removes the variable.
    EnvironmentScope(const char* name, const char* value)
        : EnvironmentScope(name, value ? std::optional<std::string>(value) : std::nullopt) {}
    EnvironmentScope(const char* name, const std::string& value)
        : EnvironmentScope(name, std::optional<std::string>(value)) {}
    EnvironmentScope(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* was = std::getenv(name)) was_ = was;
        set(value);
    }
    ~EnvironmentScope() { set(was_); }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    void set(const std::optional<std::string>& value) const {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

    std::string name_;
    std::optional<std::string> was_;
};

}  // namespace tarnhollow::testing
