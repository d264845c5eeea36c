// The backdrop part of a session plan: which look, and everything it shows
// (intent line, own picture and words, quotation). Built by the app flow
// from the preferences record; no JSON form.
#pragma once

#include <optional>
#include <string>

#include "TarnhollowCore/Domain/Backdrop.h"

namespace tarnhollow::core {

struct BackdropChoice {
    BackdropKind kind = standardBackdropKind;
    std::string intent;
    std::optional<std::string> ownImagePath;
    std::string ownText;
    Quote quote;

    friend bool operator==(const BackdropChoice&, const BackdropChoice&) = default;
};

}  // namespace tarnhollow::core
