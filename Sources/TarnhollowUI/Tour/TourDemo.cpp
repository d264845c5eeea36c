/*
 * Fills the offered space with a session backdrop and lays the explanation with its button over
 * the lower part. The backdrop is made by the function the owner passes in, from props the flow
 * supplies; the button's press goes back to the flow, which moves the tour on.
 */
#include "TarnhollowUI/Tour/TourDemo.h"

#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;

View TourDemo::body() const {
    auto hover = state<bool>(false);
    const auto props = flow->tourDemoBackdrop();
    // The maker may be empty, and calling an empty std::function throws, so a plain dark rectangle
    // stands in.
    View picture = backdrop ? backdrop(props) : View(Shape::rectangle().fill(Color::rgb8(12, 14, 20)));
    // Picture and row are built here and captured by value; the reader's closure merely sizes and
    // places them once the size is known.
    return GeometryReader([picture, row = explanation(*hover, hover)](const GeometryProxy& proxy) {
               const Size size = proxy.size;
               // The row's offset is a share of the height: at 1000 pt it starts 820 from the top,
               // which leaves 180 for the text and button.
               return ZStack(Alignment::top(),
                             {
                                 picture.frame({.width = size.width, .height = size.height}),
                                 row.frame({.maxWidth = 900}).padding(Edges::top, 0.82 * size.height),
                             })
                   .frame({.width = size.width, .height = size.height, .alignment = Alignment::top()});
           })
        .colorScheme(ColorScheme::dark)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("tour-demo");
}

View TourDemo::explanation(bool hover, const State<bool>& hoverState) const {
    const auto card = core::Copy::tour(core::TourStep::demo);
    std::weak_ptr<core::AppFlow> weak = flow;
    // Fixed colours suit the forced dark scheme. The face is nearly white, so hovering darkens it
    // instead of brightening it.
    View face = Text(card.next)
                    .font(Typeface::text(15, FontWeight::medium))
                    .foreground(Color::rgb8(24, 35, 74))
                    .padding(EdgeInsets{11, 22, 11, 22})
                    .background(Shape::capsule().fill(Color::rgb8(242, 244, 248)))
                    .brightness(hover ? -0.06 : 0)
                    .contentShape(Shape::capsule());
    // The hover change is applied without animation. fixedSize() keeps the button at its natural
    // size, so a long sentence wraps beside it rather than squeezing the label.
    View button = Button(
                      [weak] {
                          if (auto f = weak.lock()) f->tourNext();
                      },
                      face)
                      .buttonStyle(PressScale::make(0.985))
                      .onHover([hoverState](bool inside) { withoutAnimation([&] { hoverState.set(inside); }); })
                      .fixedSize()
                      .accessibilityIdentifier("tour-next");
    return HStack({.spacing = 22, .vertical = VerticalAlignment::center},
                  {
                      Text(card.body)
                          .font(Typeface::text(20, FontWeight::regular))
                          .foreground(Color::rgb8(181, 186, 196))
                          .lineSpacing(6)
                          .fixedSize(false, true),
                      button,
                  });
}

}  // namespace tarnhollow::ui
