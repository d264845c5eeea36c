#pragma once
// The update words the core speaks in: why a check or an update failed (and
// how an update engine's error chain maps onto it), the choices for putting
// an available update off, and the reading of a version's release notes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/UpdateError.h"

namespace tarnhollow::core {

// Why a check for updates or an update failed. The raw value of each case is
// its name; it is how a failure is stored.
enum class UpdateFailure { offline, location, securityCheck, other };

inline constexpr std::array<UpdateFailure, 4> allUpdateFailures{UpdateFailure::offline, UpdateFailure::location,
                                                                UpdateFailure::securityCheck, UpdateFailure::other};

std::string_view rawValue(UpdateFailure failure);
// Exactly one of the four names, letter case included; anything else is none.
std::optional<UpdateFailure> updateFailureFromRawValue(std::string_view raw);

// An error as the update engine reports it (domain, code, description, cause).
using UpdateError = platform::foundation::UpdateError;

// The failure an error stands for. The error and at most seven underlying
// errors are looked at: any unreachable-network error makes it `offline`;
// else an update engine code of location (disk image, translocated copy, no
// write permission) makes it `location`, else one of the signature checks
// `securityCheck`; anything else is `other`.
UpdateFailure updateFailure(const UpdateError& error);

// The choices for postponing an available update, in the order they are listed.
enum class UpdateLater { afterNextSession, tomorrowMorning, inAWeek, tonight };

inline constexpr std::array<UpdateLater, 4> allUpdateLaters{UpdateLater::afterNextSession, UpdateLater::tomorrowMorning,
                                                            UpdateLater::inAWeek, UpdateLater::tonight};

std::string_view name(UpdateLater choice);

// A version's description from the update feed, read into at most six short
// points and one paragraph. HTML (a text holding an opening p, li, ul or h1-h6
// tag) gives the li elements as points and the first non-empty p element as
// the paragraph; any other text is read as Markdown-like lines ("- ", "* " or
// "+ " items, indented continuation lines, the first paragraph of plain
// lines). Reading never fails and works in one pass over the text, whatever
// its size or nesting.
struct ReleaseNotes {
    static constexpr std::size_t limit = 6;

    std::vector<std::string> points;
    std::optional<std::string> firstParagraph;  // never empty when present

    explicit ReleaseNotes(std::string_view text);

    // The cleaned texts of all elements with the tag, in order, empty ones
    // left out. An element ends at the first closing tag of its name.
    static std::vector<std::string> elements(std::string_view tag, std::string_view html);
    // A Markdown-like line without its links and emphasis markers.
    static std::string plain(std::string_view line);

    friend bool operator==(const ReleaseNotes&, const ReleaseNotes&) = default;
};

}  // namespace tarnhollow::core
