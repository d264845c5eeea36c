// The core's side of the session backdrop: the eight looks a user can
// choose, the quotations of the quote look, and the placement that keeps the
// backdrop's central content clear of the session's windows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarnhollow::core {

enum class BackdropKind { liquid, chrono, chronoGlass, timer, quote, intent, wall, own };

inline constexpr std::array<BackdropKind, 8> allBackdropKinds{
    BackdropKind::liquid, BackdropKind::chrono, BackdropKind::chronoGlass, BackdropKind::timer,
    BackdropKind::quote,  BackdropKind::intent, BackdropKind::wall,        BackdropKind::own};

// The default look of the preferences record.
inline constexpr BackdropKind standardBackdropKind = BackdropKind::liquid;

// The raw value is the case name ("chronoGlass"); reading is exact.
std::string_view rawValue(BackdropKind kind);
std::optional<BackdropKind> backdropKindFromRawValue(std::string_view raw);
std::string_view label(BackdropKind kind);
std::string_view detail(BackdropKind kind);
// The looks that show the session's task list beside the time.
bool listsTasks(BackdropKind kind);

void to_json(nlohmann::json& json, const BackdropKind& kind);
void from_json(const nlohmann::json& json, BackdropKind& kind);

struct Quote {
    std::string text;
    std::string author;

    // The three quotations, index 0, 1, 2.
    static const std::array<Quote, 3>& all();
    // Any index brought into 0...2 (−1 gives 2).
    static int normalized(long long index);
    static const Quote& at(long long index);
    // The next index, cycling 0, 1, 2, 0.
    static int next(long long after);

    friend bool operator==(const Quote&, const Quote&) = default;
};

// Where the backdrop's central content goes on one display. Coordinates are
// points, origin top-left, y growing downward.
struct BackdropPlacement {
    struct Size {
        double width = 0;
        double height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    struct Placement {
        Rect rect;
        double scale = 1;  // never more than 1
        friend bool operator==(const Placement&, const Placement&) = default;
    };

    // The margin and minimum scale the backdrop views use.
    static constexpr double standardMargin = 24;
    static constexpr double standardMinimumScale = 0.18;

    // Centres the content on the display when no target shows on it;
    // otherwise in the largest-scale free band left, right, above or below
    // the targets. None when the sizes are not positive or no band fits.
    static std::optional<Placement> place(Size content, Size display, const std::vector<Rect>& targets, double margin,
                                          double minimumScale);
};

}  // namespace tarnhollow::core
