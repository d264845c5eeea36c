// The file the main window's frame is kept in, as the app finds it at start:
// read for a frame, then saved over and read again.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "TarnhollowUI/Panels/UILog.h"
#include "TarnhollowUI/Window/WindowFrameStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnhollow;
    static ui::UILogCapture quiet;
    const auto file = fuzz::scratchFolder() / "window-frames.json";
    fuzz::writeInput(file, fuzz::textOf(data, size));
    auto frames = ui::WindowFrameStore::file(file);
    (void)frames->frame("main");
    const auto saved = ui::WindowFrameStore::Rect::make(40, 60, 1280, 820);
    frames->saveFrame("main", saved);
    // What the app writes it reads back, whatever was there before.
    if (frames->frame("main") != saved) std::abort();
    return 0;
}
