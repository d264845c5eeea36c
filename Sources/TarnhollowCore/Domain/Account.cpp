#include "TarnhollowCore/Domain/Account.h"

#include <algorithm>

#include "Platform/Foundation/Text.h"

namespace tarnhollow::core {

namespace unicode = platform::foundation::text;

std::optional<std::string> AccountError::message() const {
    switch (kind) {
        case Kind::refused: return text;
        case Kind::cancelled: return std::nullopt;
        case Kind::offline: return "Couldn’t reach Tarnhollow. Check your connection and try again.";
        case Kind::unavailable: return "This copy of Tarnhollow can’t sign in that way.";
    }
    return std::nullopt;
}

std::string EmailAddress::trimmed(std::string_view address) {
    return unicode::trimmingWhitespace(address);
}

namespace {

// White space is never inside a grapheme cluster after its first code point,
// so a character holds white space exactly when trimming shortens it.
bool holdsWhiteSpace(const std::string& address) {
    auto characters = unicode::characters(address);
    return std::ranges::any_of(characters, [](const std::string& character) {
        return unicode::trimmingWhitespace(character).size() != character.size();
    });
}

}  // namespace

bool EmailAddress::looksRight(std::string_view candidate) {
    std::string address = trimmed(candidate);
    if (unicode::characterCount(address) > 254) return false;
    auto at = address.find('@');
    if (at == std::string::npos || address.find('@', at + 1) != std::string::npos) return false;
    if (at == 0) return false;
    std::string_view domain = std::string_view(address).substr(at + 1);
    if (domain.find('.') == std::string_view::npos) return false;
    if (domain.front() == '.' || domain.back() == '.') return false;
    return !holdsWhiteSpace(address);
}

}  // namespace tarnhollow::core
