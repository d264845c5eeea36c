// The interface's one search box, and the separator drawn under a list row.
#pragma once

#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// A capsule with a magnifier and a plain text field bound to the caller's
// text; an accent ring while it has keyboard focus.
struct SearchFieldInputs {
    std::string placeholder;
    views::Binding<std::string> text;
    std::string identifier;  // the text field's accessibility identifier
    double height = 36;
};
struct SearchField final : views::ComponentWith<SearchField, SearchFieldInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// The line under a row, indented by `inset`, centred in the `gap` to the
// next row, faded out while `quiet`; nothing when not `shown`.
struct RowHairline {
    bool shown = true;
    bool quiet = false;
    double inset = 0;
    double gap = 0;
    views::View apply(views::View row) const;
};

}  // namespace tarnhollow::ui
