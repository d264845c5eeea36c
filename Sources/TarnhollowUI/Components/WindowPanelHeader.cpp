/*
 * Lays out a pane's heading and its group captions as text that fills the available width and
 * starts at the leading edge.
 */
#include "TarnhollowUI/Components/WindowPanelHeader.h"

#include "Platform/Views/Views.h"

namespace tarnhollow::ui {

using namespace platform::views;

View WindowPanelHeader::body() const {
    const auto& p = environment().get<PaletteKey>();
    // The minimum height with bottom alignment makes a short heading sit at the foot of a 52-pt
    // block, while longer text can still grow past it.
    return VStack(HorizontalAlignment::leading, 4.0,
                  {Text(title).font(Font::title().weighted(FontWeight::semibold)).tracking(-0.44),
                   Text(subtitle).font(Font::body()).foreground(p.sub).lineSpacing(2)})
        .frame({.maxWidth = infinity, .minHeight = 52, .alignment = Alignment::bottomLeading()});
}

View WindowSectionLabel::body() const {
    const auto& p = environment().get<PaletteKey>();
    return Text(text)
        .font(Font::subheadline().weighted(FontWeight::semibold))
        .uppercased()
        .tracking(0.66)
        .foreground(p.sub)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
}

}  // namespace tarnhollow::ui
