/*
 * Checks the exact bytes of a multipart/form-data body, the boundary that separates its parts, and
 * the header texts it refuses. Parts appear in the order they were added, and body() builds the
 * whole text with its closing line each time, so a form can be read and then added to. Tests that
 * compare whole bodies pass a fixed boundary, since a form made without one picks its own at
 * random. A refused part leaves the body as it was.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "TarnhollowCore/Services/MultipartForm.h"

using namespace tarnhollow::core;

namespace {

// Copies by length, so zero bytes inside a file are compared too.
std::string text(const MultipartForm::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(MultipartForm, BodyIsExactlyThePartsAndTheClosingLine) {
    MultipartForm form("B");
    EXPECT_EQ(text(form.body()), "--B--\r\n");

    ASSERT_TRUE(form.add("kind", "bug"));
    // Line breaks inside a value are sent as they are. The value's own ending stays, and the
    // part's ending follows it, hence two in a row below.
    ASSERT_TRUE(form.add("message", "line one\nline two\r\n"));
    ASSERT_TRUE(form.add("email", ""));
    // Holds a line break, a zero byte and 0xFF, so altering or cutting binary content would show.
    const MultipartForm::Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0x00, 0xFF};
    ASSERT_TRUE(form.addFile("screenshot", "screenshot.png", "image/png", png));
    // An empty file still gets its part, headers included.
    ASSERT_TRUE(form.addFile("diagnostics", "diagnostics.zip", "application/zip", {}));

    const std::string expected =
        "--B\r\n"
        "Content-Disposition: form-data; name=\"kind\"\r\n"
        "\r\n"
        "bug\r\n"
        "--B\r\n"
        "Content-Disposition: form-data; name=\"message\"\r\n"
        "\r\n"
        "line one\nline two\r\n\r\n"
        "--B\r\n"
        "Content-Disposition: form-data; name=\"email\"\r\n"
        "\r\n"
        "\r\n"
        "--B\r\n"
        "Content-Disposition: form-data; name=\"screenshot\"; filename=\"screenshot.png\"\r\n"
        "Content-Type: image/png\r\n"
        "\r\n" +
        std::string(png.begin(), png.end()) +
        "\r\n"
        "--B\r\n"
        "Content-Disposition: form-data; name=\"diagnostics\"; filename=\"diagnostics.zip\"\r\n"
        "Content-Type: application/zip\r\n"
        "\r\n"
        "\r\n"
        "--B--\r\n";
    EXPECT_EQ(text(form.body()), expected);
    EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=B");

    // Reading the body changes nothing; later parts show in the next reading.
    EXPECT_EQ(text(form.body()), expected);
    ASSERT_TRUE(form.add("late", "1"));
    // The closing line "--B--\r\n" is 7 characters long, so the cut starts where it stood: the new
    // part takes its place and the line moves behind it.
    EXPECT_EQ(text(form.body()).substr(expected.size() - 7),
              "--B\r\nContent-Disposition: form-data; name=\"late\"\r\n\r\n1\r\n--B--\r\n");
}

TEST(MultipartForm, EachFormHasItsOwnRandomBoundary) {
    MultipartForm first;
    MultipartForm second;
    EXPECT_NE(first.boundary(), second.boundary());
    // Five groups of upper-case hex digits, 8-4-4-4-12, after a fixed prefix.
    const std::regex shape("Tarnhollow-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    EXPECT_TRUE(std::regex_match(first.boundary(), shape)) << first.boundary();
    EXPECT_EQ(first.contentType(), "multipart/form-data; boundary=" + first.boundary());
    EXPECT_EQ(text(first.body()), "--" + first.boundary() + "--\r\n");
}

TEST(MultipartForm, RefusesHeaderTextsThatCouldBreakOutOfTheirHeader) {
    struct Case {
        const char* name;
        const char* filename;
        const char* type;
        MultipartForm::Refusal refusal;
    };
    // A quote would end the quoted value early, and a carriage return or line feed would start a
    // new header line. Each case spoils one text, so the refusal must name that one.
    const std::vector<Case> cases{
        {"kind\"; filename=\"x", "a.png", "image/png", MultipartForm::Refusal::name},
        {"kind\r\nX-Injected: 1", "a.png", "image/png", MultipartForm::Refusal::name},
        {"shot", "a\".png", "image/png", MultipartForm::Refusal::filename},
        {"shot", "a\n.png", "image/png", MultipartForm::Refusal::filename},
        {"shot", "a.png", "image/png\r", MultipartForm::Refusal::type},
    };
    for (const Case& c : cases) {
        MultipartForm form("B");
        auto added = form.addFile(c.name, c.filename, c.type, {1, 2});
        // Stops the test when the part was accepted, since there would be no error to read below.
        ASSERT_FALSE(added.has_value()) << c.name << c.filename << c.type;
        EXPECT_EQ(added.error(), c.refusal);
        EXPECT_EQ(text(form.body()), "--B--\r\n");  // left unchanged
    }
    MultipartForm form("B");
    // Plain fields check their name in the same way as files.
    EXPECT_EQ(form.add("a\nb", "value").error(), MultipartForm::Refusal::name);
    EXPECT_EQ(text(form.body()), "--B--\r\n");
}

}  // namespace
