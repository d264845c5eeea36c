// The bundle's information file as the app reads it (Bundle::load), then
// every setting the app takes from it, and the update service those
// settings make or refuse.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "TarnhollowApp/Bundle.h"
#include "TarnhollowApp/LiveUpdates.h"

namespace {

const char* const appBundleTexts[] = {
    "CFBundleIdentifier", "CFBundleName",    "CFBundleExecutable", "CFBundleShortVersionString",
    "CFBundleVersion",    "SUFeedURL",       "SUPublicEDKey",      "TNServerURL",
    "TNFeedbackURL",      "TNSiteURL",       "TNGoogleClientID",   "TNAppleServicesID",
    "TNAppleWebReturn",   "TNTelemetryAppID"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnhollow;
    const auto& bundle = fuzz::scratchFolder();
    fuzz::writeInput(bundle / "Info.json", fuzz::textOf(data, size));
    const auto quiet = [](const std::string&) {};
    const app::Bundle loaded = app::Bundle::load(bundle, quiet);
    for (const char* key : appBundleTexts) (void)loaded.string(key);
    (void)loaded.number("TNUpdateAwaySeconds");
    (void)loaded.boolean("TNAppleSignIn");
    (void)loaded.boolean("TNTelemetryTestMode");

    app::LiveUpdates::Options options;
    options.post = [](std::function<void()>) {};
    options.after = [](double, std::function<void()>) -> std::function<void()> { return [] {}; };
    options.workFolder = bundle / "work";
    options.note = quiet;
    (void)app::LiveUpdates::make(loaded, options);
    return 0;
}
