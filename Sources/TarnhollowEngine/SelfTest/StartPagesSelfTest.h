#pragma once
// End-to-end checks of how the browser guard opens and holds the pages a
// session starts with, against a running Chrome: two public pages taken hold
// of and kept to their sites; four local pages that redirect at load time
// held where they landed; a start whose page lands off its prefix, one that
// is abandoned, and a page that keeps moving on by itself until the safety
// stop trips.
//
// The local pages live on the loopback interface at `port` ("/start",
// "/landed", "/away", "/elsewhere", "/account", "/hop" and "/moved-…"), served
// by a small web server outside the system; localTestSite() describes how
// they behave, so a simulated browser can be given the same behaviour.
//
// Runs on the main loop (a coroutine); needs the live browser drivers
// registered (useLiveBrowsers).

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine::StartPagesSelfTest {

// The made-up site name of the page that keeps moving on.
inline constexpr const char* hoppingName = "hopping.example";
inline constexpr const char* signedInTitle = "signed in";

// Prints the check lines and the closing line; 0 when every check held,
// otherwise 1. With no desktop, the process-wide one.
platform::dispatch::Task<std::int32_t> run(Pid pid, int port,
                                           std::shared_ptr<platform::desktop::Desktop> desktop = nullptr);

// The local test site's redirects and titles as a simulated browser's test
// behaviours ({"redirects": [...], "titles": {...}}).
nlohmann::json localTestSite(int port);

}  // namespace tarnhollow::engine::StartPagesSelfTest
