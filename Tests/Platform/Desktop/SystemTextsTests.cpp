// The desktop's own words by language: the tables read as the platform
// reads its localization tables, each failure leaving English, and the
// person's languages and their match to a table's localizations.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/SystemTexts.h"
#include "Support/TempDir.h"

namespace tarnhollow::platform::desktop {
namespace {

using nlohmann::json;

// Holds one folder of tables per test, with the plain English texts to compare against. A field
// that equals its counterpart in english took nothing from a table.
class SystemTextsTest : public ::testing::Test {
protected:
    void write(const std::string& table, const json& root) { writeText(table, root.dump()); }
    // Takes raw text so that a test can also store something that is not JSON. Table names carry a
    // subfolder, so that is made first. Writing the same name again replaces the earlier table,
    // and the temporary stream closes at the end of the statement, before anything reads the file.
    void writeText(const std::string& table, const std::string& text) {
        const auto file = folder.path() / table;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Reads the folder afresh on each call, so a test can rewrite a table and read again. By
    // default Swiss German is wanted first, then English.
    ScreenRecordingText read(const std::vector<std::string>& languages = {"de-CH", "en"}) {
        return readScreenRecordingText("Tarnhollow", screenRecordingTables(folder.path()), languages);
    }
    tarnhollow::testing::TempDir folder;
    const ScreenRecordingText english = ScreenRecordingText::english("Tarnhollow");
};

TEST_F(SystemTextsTest, WithoutTablesEveryTextIsEnglish) {
    EXPECT_EQ(read(), english);
    EXPECT_EQ(english.quitTitle,
              "\u201CTarnhollow\u201D may not be able to record the contents of your screen until it is quit.");
}

TEST_F(SystemTextsTest, EachTableTakesItsOwnLanguageAndKeepsEnglishWhereAKeyIsMissing) {
    // With de-CH wanted and no de_CH here, the plain German entry wins over the English one, and
    // %@ becomes the application's name. LocProvenance sits beside the languages but is not one of
    // them.
    write("Prompts/Localizable.loctable",
          {{"LocProvenance", {{"about", "x"}}},
           {"en", {{"message.title.formatter.screencapture", "EN %@"}}},
           {"de", {{"message.title.formatter.screencapture", "\u201E%@\u201C nimmt auf."}}}});
    // This table has no German: its texts come from its French, the others' not.
    write("Prompts/SecurityWarning.loctable", {{"fr", {{"933.title", "Ouvrir"}, {"940.title", "Refuser"}}}});
    // Both de_CH and de are present, so "falsch" would show up if the region were ignored. The
    // quit title uses the numbered and the plain placeholder, and both must become the name.
    write("PrivacySettings/Localizable.loctable",
          {{"de_CH",
            {{"SCREEN_CAPTURE_HEADER", "Bildschirmaufnahme"},
             {"SCREEN_CAPTURE_QUIT_ALLOW_TITLE", "%1$@ erst nach dem Beenden (%@)"},
             {"QUIT_APP", ""},
             {"QUIT_LATER", {{"one", "Später"}}}}},
           {"de", {{"SCREEN_CAPTURE_HEADER", "falsch"}}}});
    const auto text = read();
    EXPECT_EQ(text.promptTitle, "\u201ETarnhollow\u201C nimmt auf.");
    EXPECT_EQ(text.promptDetail, english.promptDetail) << "a key the localization lacks";
    EXPECT_EQ(text.openSettings, "Ouvrir");
    EXPECT_EQ(text.deny, "Refuser");
    EXPECT_EQ(text.privacy, english.privacy) << "no such table";
    EXPECT_EQ(text.header, "Bildschirmaufnahme") << "the region's own localization first";
    EXPECT_EQ(text.quitTitle, "Tarnhollow erst nach dem Beenden (Tarnhollow)");
    EXPECT_EQ(text.quitReopen, english.quitReopen) << "an empty value";
    EXPECT_EQ(text.later, english.later) << "a value that is no string";
    EXPECT_EQ(text.summary, english.summary);
}

TEST_F(SystemTextsTest, BrokenTablesAndOverLongValuesLeaveEnglish) {
    // Exactly as long as a text may be, so adding one more character crosses the limit.
    const std::string longest(longestSystemText, 'x');
    write("Prompts/Localizable.loctable", {{"en", {{"message.title.formatter.screencapture", longest}}}});
    // An overlong value costs only its own key: "Nein" from the same table is still used.
    write("Prompts/SecurityWarning.loctable", {{"en", {{"933.title", longest + "x"}, {"940.title", "Nein"}}}});
    writeText("PrivacySettings/InfoPlist.loctable", "{not json");
    // Parses well, but has no localization to choose from.
    write("PrivacySettings/Localizable.loctable", {{"LocProvenance", {{"about", "only this"}}}});
    const auto text = read({"en"});
    EXPECT_EQ(text.promptTitle, longest) << "399 characters are taken";
    EXPECT_EQ(text.openSettings, english.openSettings) << "400 are not";
    EXPECT_EQ(text.deny, "Nein");
    EXPECT_EQ(text.privacy, english.privacy);
    EXPECT_EQ(text.header, english.header);

    // Valid JSON of the wrong shape: an array as the root here, and below it a localization that
    // is a string instead of an object.
    write("PrivacySettings/Localizable.loctable", json::array({1, 2}));
    write("Prompts/Localizable.loctable", {{"en", "not a table"}});
    EXPECT_EQ(read({"en"}).header, english.header);
    EXPECT_EQ(read({"en"}).promptTitle, english.promptTitle);
}

TEST(SystemTexts, LocalizationsAreMatchedByLanguageThenRegion) {
    struct Case {
        std::vector<std::string> available, languages, chosen;
    };
    // For de-CH, de_CH beats de, and de beats de_AT; a wanted plain de still accepts de_AT.
    // Italian is passed over for fr-CA, which matches fr. With no match English is chosen even
    // when listed second, and without English the first entry. Case does not matter, and an empty
    // table yields an empty choice.
    for (const auto& c : std::vector<Case>{
             {{"de", "de_CH", "en"}, {"de-CH"}, {"de_CH"}},
             {{"de", "de_AT", "en"}, {"de-CH"}, {"de"}},
             {{"de_AT", "en"}, {"de"}, {"de_AT"}},
             {{"en", "fr"}, {"it", "fr-CA"}, {"fr"}},
             {{"fr", "en"}, {"it"}, {"en"}},
             {{"fr", "pt"}, {}, {"fr"}},
             {{"EN"}, {"en-us"}, {"EN"}},
             {{}, {"en"}, {}},
         }) {
        EXPECT_EQ(preferredLocalizations(c.available, c.languages), c.chosen)
            << ::testing::PrintToString(c.available) << " for " << ::testing::PrintToString(c.languages);
    }
}

TEST(SystemTexts, PreferredLanguagesComeFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::vector<std::string> languages;
    };
    // LANGUAGE is split at its colons, empty parts dropped, and the locale variable's language
    // follows it. Of the locale variables LC_ALL hides LC_MESSAGES, which hides LANG. Encoding and
    // modifier are cut off, so sv_SE@euro gives sv-SE, while C and POSIX name no language.
    for (const auto& c : std::vector<Case>{
             {{{"LANGUAGE", "de_CH:fr::en"}, {"LANG", "it_IT.UTF-8"}}, {"de-CH", "fr", "en", "it-IT"}},
             {{{"LC_ALL", "pt_BR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}}, {"pt-BR"}},
             {{{"LC_MESSAGES", "sv_SE@euro"}, {"LANG", "fr_FR"}}, {"sv-SE"}},
             {{{"LANG", "C.UTF-8"}}, {}},
             {{{"LANG", "POSIX"}, {"LANGUAGE", "en"}}, {"en"}},
             {{}, {}},
         }) {
        // The lookup is passed in, so the result depends on the case's map and not on the
        // variables of the process running the tests.
        const auto languages = preferredLanguages([&](const char* name) -> std::optional<std::string> {
            auto found = c.variables.find(name);
            return found == c.variables.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
        EXPECT_EQ(languages, c.languages) << ::testing::PrintToString(c.variables);
    }
}

}  // namespace
}  // namespace tarnhollow::platform::desktop
