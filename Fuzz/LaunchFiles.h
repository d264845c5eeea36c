// What the harnesses of the files read at launch share: a folder of their
// own in the scratch folder, emptied before each input, and the engine's log
// kept in the scratch folder, off the terminal.
#pragma once

#include <stdlib.h>

#include <filesystem>

#include "FuzzSupport.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::fuzz {

inline std::filesystem::path freshFolder(const char* name) {
    static const bool logged = [] {
        ::setenv("TARNHOLLOW_LOG", (scratchFolder() / "engine.log").c_str(), 1);
        engine::setLogTerminalCopy(-1);
        return true;
    }();
    (void)logged;
    const auto folder = scratchFolder() / name;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directory(folder, ignored);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 ignored);
    return folder;
}

}  // namespace tarnhollow::fuzz
