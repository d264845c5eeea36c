/*
 * Runs a callable and turns a std::exception it throws into a text of readable type name and
 * message.
 */
#include "Platform/Foundation/CatchException.h"

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>

namespace tarnhollow::platform::foundation {

namespace {

std::string typeName(const std::type_info& type) {
    int status = 0;
    // The demangled name comes back in a malloc'd buffer, hence std::free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                         &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
}

}  // namespace

std::optional<std::string> catchException(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        // typeid on the reference names the type actually thrown, not std::exception.
        return typeName(typeid(error)) + ": " + error.what();
    }
    return std::nullopt;
}

}  // namespace tarnhollow::platform::foundation
