// The bundle's seal: what it covers, that nothing in it or the files it
// names can change unseen, and the builder's key made once and kept.

#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "Platform/CodeSigning/BundleSeal.h"
#include "Platform/Foundation/HexText.h"
#include "Support/TempDir.h"

namespace tarnhollow::platform::codesigning {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string sealedFileText(const fs::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; }

class BundleSealTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path bundle = dir / "Some.app";
    SigningKey key = *SigningKey::generate();

    void SetUp() override {
        fs::create_directories(bundle / "bin");
        writeText(bundle / "Info.json", R"({"CFBundleIdentifier": "io.example.some"})");
        writeText(bundle / "bin" / "some", "the app's code");
        writeText(bundle / "bin" / "helper.js", "a script it runs");
        fs::create_directories(bundle / "bin" / "folder");
        fs::create_directories(bundle / "Resources");
        writeText(bundle / "Resources" / "picture.png", "not sealed");
    }
};

TEST_F(BundleSealTest, ASealNamesTheSignerAndTheDigestOfTheInformationAndEveryFileOfBin) {
    auto sealed = sealBundle(bundle, key);
    ASSERT_TRUE(sealed.has_value()) << sealed.error();
    auto read = readSeal(bundle);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, *sealed);
    EXPECT_EQ(read->signer, foundation::hexText(key.publicKey()));
    std::vector<std::string> paths;
    for (const auto& [path, digest] : read->digests) paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Info.json", "bin/helper.js", "bin/some"}));
    // SHA-256 of "the app's code", as sha256sum gives it.
    EXPECT_EQ(read->digests.at("bin/some"), "d46fef5c784835eac417cc4f6bbaf7e3143b7eb35f54408dbcb16e7fd27dfb33");

    // Sealing again with another key replaces the seal.
    const SigningKey other = *SigningKey::generate();
    ASSERT_TRUE(sealBundle(bundle, other).has_value());
    EXPECT_EQ(readSeal(bundle)->signer, foundation::hexText(other.publicKey()));
}

// A seal is JSON text, which names files in UTF-8 only: a file of bin whose
// name is not UTF-8 makes sealing fail with the reason, and throws nothing.
TEST_F(BundleSealTest, AFileNameThatIsNotUTF8IsARefusalNotAThrow) {
    writeText(bundle / "bin" / "odd\xff", "code");
    const auto sealed = sealBundle(bundle, key);
    ASSERT_FALSE(sealed.has_value());
    EXPECT_NE(sealed.error().find("not UTF-8"), std::string::npos) << sealed.error();
    EXPECT_FALSE(fs::exists(bundle / sealFileName));
}

TEST_F(BundleSealTest, ASealChangedInAnyPartOrSignedByAnotherKeyIsRefused) {
    ASSERT_TRUE(sealBundle(bundle, key).has_value());
    const json good = json::parse(sealedFileText(bundle / sealFileName));
    const SigningKey other = *SigningKey::generate();
    const BundleSeal ownSeal = *readSeal(bundle);
    BundleSeal claimed = ownSeal;
    claimed.signer = foundation::hexText(other.publicKey());
    const std::string text = signedText(ownSeal);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());

    struct Case {
        const char* label;
        std::function<void(json&)> change;
    };
    const Case cases[] = {
        {"a digest changed", [](json& seal) { seal["files"]["bin/some"] = std::string(64, '0'); }},
        {"a file added", [](json& seal) { seal["files"]["bin/more"] = std::string(64, '0'); }},
        {"a file left out", [](json& seal) { seal["files"].erase("Info.json"); }},
        {"another signer named", [&](json& seal) { seal["signer"] = claimed.signer; }},
        {"signed by another key", [&](json& seal) { seal["signature"] = foundation::hexText(other.sign(bytes)); }},
        {"the signature cut short", [](json& seal) { seal["signature"] = seal["signature"].get<std::string>().substr(2); }},
        {"a signer that is no key", [](json& seal) { seal["signer"] = "not hexadecimal"; }},
        {"of another format", [](json& seal) { seal["format"] = 2; }},
        {"a format out of range", [](json& seal) { seal["format"] = 4294967297ull; }},
        {"digests of the wrong type", [](json& seal) { seal["files"] = json::array({1, 2}); }},
    };
    for (const auto& c : cases) {
        json changed = good;
        c.change(changed);
        writeText(bundle / sealFileName, changed.dump());
        EXPECT_FALSE(readSeal(bundle).has_value()) << c.label;
    }
    writeText(bundle / sealFileName, "not json");
    EXPECT_FALSE(readSeal(bundle).has_value());
    fs::remove(bundle / sealFileName);
    EXPECT_EQ(readSeal(bundle).error(), "has no seal");
    fs::create_symlink(dir / "elsewhere.json", bundle / sealFileName);
    writeText(dir / "elsewhere.json", good.dump());
    EXPECT_FALSE(readSeal(bundle).has_value()) << "a seal is never read through a link";
}

TEST(SigningKey, TheBuildersKeyIsMadeOnceInAPrivateFileAndTakenAsItIsFromThenOn) {
    testing::TempDir dir;
    const fs::path file = dir / "state" / "tarnhollow-signing" / "ed25519.pem";
    EXPECT_FALSE(signingKeyAt(file, false).has_value()) << "a named key that is missing is not made";
    bool made = false;
    auto first = signingKeyAt(file, true, &made);
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_TRUE(made);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    auto again = signingKeyAt(file, true, &made);
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(made);
    EXPECT_EQ(again->publicKey(), first->publicKey());
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
        << "nothing is left beside the key";

    // What the openssl tool writes for an Ed25519 key is taken; anything else is not.
    writeText(dir / "other.pem", first->pem());
    EXPECT_EQ(signingKeyAt(dir / "other.pem", false)->publicKey(), first->publicKey());
    writeText(dir / "other.pem", "-----BEGIN PRIVATE KEY-----\nnonsense\n-----END PRIVATE KEY-----\n");
    EXPECT_FALSE(signingKeyAt(dir / "other.pem", false).has_value());
}

}  // namespace
}  // namespace tarnhollow::platform::codesigning
