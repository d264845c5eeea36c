// tarnhollow-seal: seals an app's bundle with the builder's key (the build
// runs it on build/<preset>/Tarnhollow.app whenever something of it changes;
// Platform/CodeSigning/BundleSeal.h tells what a seal is and why).
//
//   tarnhollow-seal BUNDLE [--key FILE]
//
// Without --key, the builder's own key, made on the first build.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CodeSigning/BundleSeal.h"

namespace {

namespace codesigning = tarnhollow::platform::codesigning;

constexpr const char* usage =
    "usage: tarnhollow-seal BUNDLE [--key FILE]\n"
    "  Seals BUNDLE (its Info.json and the files of its bin folder) with an Ed25519 key\n"
    "  (PEM): FILE, or the builder's own, made when missing in\n"
    "  ${XDG_STATE_HOME:-~/.local/state}/tarnhollow-signing/ed25519.pem.\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    std::optional<std::filesystem::path> bundle, keyFile;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--help" || words[i] == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (words[i] == "--key" && i + 1 < words.size()) {
            keyFile = words[++i];
        } else if (!bundle && !words[i].starts_with("-")) {
            bundle = words[i];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (!bundle) {
        std::fputs(usage, stderr);
        return 2;
    }
    bool made = false;
    const auto file = keyFile.value_or(codesigning::defaultSigningKeyFile());
    auto key = codesigning::signingKeyAt(file, !keyFile, &made);
    if (!key && keyFile) {
        std::fprintf(stderr, "tarnhollow-seal: no signing key: %s\n", key.error().c_str());
        return 1;
    }
    if (!key) {
        // A build where no key of the user's can be kept (a home that can't
        // be written) still builds: its bundle is an app of its own.
        std::printf("tarnhollow-seal: no key of yours could be kept (%s); sealed with a key of this build alone "
                    "(TARNHOLLOW_SIGNING_KEY names one)\n",
                    key.error().c_str());
        key = codesigning::SigningKey::generate();
        if (!key) {
            std::fprintf(stderr, "tarnhollow-seal: %s\n", key.error().c_str());
            return 1;
        }
    }
    if (made) std::printf("tarnhollow-seal: made a signing key of your own in %s\n", file.c_str());
    if (auto sealed = codesigning::sealBundle(*bundle, *key); !sealed) {
        std::fprintf(stderr, "tarnhollow-seal: couldn't seal %s: %s\n", bundle->c_str(), sealed.error().c_str());
        return 1;
    }
    return 0;
}
