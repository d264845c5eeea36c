#include "TarnhollowUI/Window/WindowSettingsView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Window/GeneralSection.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

View WindowSettingsView::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto allowedFrame = state<Rect>(Rect{});
    View header = VStack(HorizontalAlignment::leading, 4.0,
                         {Text(std::string(Copy::windowSettings))
                              .font(Font::system(28, FontWeight::semibold))
                              .tracking(-0.84),
                          Text(std::string(Copy::settingsSubtitle)).font(Font::system(14)).foreground(p.sub)});
    // Left column: the account row, the app icon and leaving-early
    // sections. Right column after General: always-allowed apps,
    // reservations, updates, privacy, feedback and the tour, diagnostics.
    // Those shared sections take these slots when they exist.
    View left = VStack(HorizontalAlignment::center, 20.0, {EmptyView()})
                    .frame({.maxWidth = infinity, .alignment = Alignment::top()})
                    .accessibilityIdentifier("window-settings-left");
    View right = VStack(HorizontalAlignment::center, 20.0, {GeneralSection(flow)})
                     .frame({.maxWidth = infinity, .alignment = Alignment::top()})
                     .accessibilityIdentifier("window-settings-right");
    auto model = flow;
    View column = VStack(HorizontalAlignment::leading, 22.0,
                         {header, HStack(VerticalAlignment::top, 36.0, {left, right})})
                      .padding(EdgeInsets{30, 34, 28, 34})
                      .coordinateSpace("settings-content")
                      .onSimultaneousTap(
                          [model, allowedFrame](Point at) {
                              if (!allowedFrame->contains(at)) model->allowedPicker().setOpen(false);
                          },
                          "settings-content");
    return ScrollView(column)
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("window-settings-page");
}

}  // namespace tarnhollow::ui
