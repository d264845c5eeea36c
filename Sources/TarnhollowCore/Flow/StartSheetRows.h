#pragma once
// Small helpers the start sheet model's sources share for looking at rows:
// which kind a row is, and the bundle part of a row id. Not for outside use.

#include <string_view>
#include <variant>

#include "TarnhollowCore/Domain/Targets.h"

namespace tarnhollow::core::sheetrows {

inline const TargetRow::BrowserWindow* asWindow(const TargetRow& row) {
    return std::get_if<TargetRow::BrowserWindow>(&row.value());
}
inline const TargetRow::Browser* asBrowser(const TargetRow& row) {
    return std::get_if<TargetRow::Browser>(&row.value());
}
inline const TargetRow::App* asApp(const TargetRow& row) { return std::get_if<TargetRow::App>(&row.value()); }

// The text after the two-character kind prefix ("w:", "b:", "a:") up to the
// first "/": the bundle identifier of the app or browser.
inline std::string_view bundlePart(std::string_view rowID) {
    if (rowID.size() < 2) return {};
    const auto rest = rowID.substr(2);
    return rest.substr(0, rest.find('/'));
}

}  // namespace tarnhollow::core::sheetrows
