// The picture cache of the backdrops (buckets, one decode per key, the
// retry pause, eviction by count and bytes, trimming) and the decoding of
// outside pictures within size limits.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <functional>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Graphics/Image.h"
#include "Support/FilledPipe.h"
#include "Support/TempDir.h"
#include "TarnhollowUI/Backdrops/BackdropImages.h"
#include "TarnhollowUI/Backdrops/ImageStore.h"
#include "TarnhollowUI/Panels/UILog.h"
#include "Platform/Graphics/PictureDecoder.h"

namespace tarnhollow::ui {
namespace {

namespace fs = std::filesystem;
using platform::graphics::Image;

// A wanted size is rounded up to the next bucket, so the picture is not smaller than asked for up
// to the largest one: 1008 stays 1008, while 1009 goes to 1264. Zero and negative sizes get the
// smallest bucket, 256, and sizes above 8192 get 8192.
TEST(ImageStoreBuckets, SeventeenSizes) {
    const std::pair<int, int> cases[] = {{0, 256},     {-5, 256},    {256, 256},   {257, 320},  {1000, 1008},
                                         {1008, 1008}, {1009, 1264}, {2560, 3104}, {7600, 7600}, {7601, 8192},
                                         {8192, 8192}, {100000, 8192}};
    for (const auto& [asked, bucket] : cases) EXPECT_EQ(ImageStore::bucket(asked), bucket) << asked;
}

// Gives the store a fake decoder, a clock the test moves by hand, and a queue in place of
// background work. A test thus decides when a decode runs and how much time passes. The store's
// functions capture the fixture, so a store must not outlive its test.
class ImageStoreTest : public ::testing::Test {
protected:
    // The defaults, 12 pictures and 1 << 30 bytes, are far above what the tests load, so nothing
    // is evicted unless a test passes tighter limits.
    std::shared_ptr<ImageStore> makeStore(int capacity = 12, std::int64_t budget = 1 << 30) {
        return ImageStore::make({.capacity = capacity,
                                 .byteBudget = budget,
                                 .decode = [this](const fs::path& url, int pixels) -> std::optional<Image> {
                                     // Records the pixel size the store passes on, which is the
                                     // bucket and not the size asked for. Paths that begin with
                                     // "bad" then fail to decode.
                                     decodes.push_back(url.string() + "@" + std::to_string(pixels));
                                     if (url.string().starts_with("bad")) return std::nullopt;
                                     return Image::create(10, 10);  // 40 × 10 bytes
                                 },
                                 .now = [this] { return now; },
                                 .offload = [this](std::function<void()> work) { jobs.push_back(std::move(work)); }});
    }
    // Runs the queued decodes and delivers their results on the main loop.
    void finishDecodes() {
        // Each job is taken off the queue before it runs, so a job that queues another does not
        // disturb the loop, which goes on until nothing is left.
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
        clock.settle();
    }

    // This clock drives the main loop that delivers results. The store reads its own time from
    // now, in seconds, so moving one does not move the other.
    platform::dispatch::ManualClock clock;
    double now = 1000;
    std::deque<std::function<void()>> jobs;
    std::vector<std::string> decodes;
};

// Sizes 1000 and 1008 share the bucket 1008, while 1009 falls into 1264. Three requests therefore
// queue two decodes, and once they are delivered a request for 1000 finds the picture decoded at
// 1008.
TEST_F(ImageStoreTest, OneDecodePerKeyAndNearlyEqualSizesShareIt) {
    auto store = makeStore();
    EXPECT_FALSE(store->image(fs::path("a.png"), 1000));
    EXPECT_FALSE(store->image(fs::path("a.png"), 1008)) << "pending: nothing, and no second decode";
    EXPECT_FALSE(store->image(fs::path("a.png"), 1009));
    EXPECT_EQ(jobs.size(), 2u);
    finishDecodes();
    EXPECT_EQ(decodes, (std::vector<std::string>{"a.png@1008", "a.png@1264"}));
    EXPECT_TRUE(store->image(fs::path("a.png"), 1000));
    EXPECT_FALSE(store->image(std::nullopt, 1000));
    EXPECT_FALSE(store->image(fs::path(), 1000)) << "an empty path is no picture";
    EXPECT_EQ(decodes.size(), 2u);
}

// The decode fails at 1000 seconds. At 1059 the request queues nothing; at 1060 a full minute has
// passed and a new decode is queued. That request still gets nothing back, because the decode has
// yet to run.
TEST_F(ImageStoreTest, AFailedPictureIsAskedForAgainOnlyAfterAMinute) {
    auto store = makeStore();
    EXPECT_FALSE(store->image(fs::path("bad.png"), 300));
    finishDecodes();
    now += 59;
    EXPECT_FALSE(store->image(fs::path("bad.png"), 300));
    EXPECT_TRUE(jobs.empty());
    now += 1;
    EXPECT_FALSE(store->image(fs::path("bad.png"), 300));
    EXPECT_EQ(jobs.size(), 1u);
}

// Eviction goes by arrival and not by use. With room for two, 1.png leaves when 3.png arrives
// although it was handed out after 2.png came in.
TEST_F(ImageStoreTest, OldestArrivalGoesFirstAndTheNewestAlwaysStays) {
    auto store = makeStore(2);
    // Finishing the decodes after each request fixes the order of arrival that the eviction below
    // depends on.
    for (const char* name : {"1.png", "2.png"}) {
        store->image(fs::path(name), 300);
        finishDecodes();
    }
    now += 1;
    EXPECT_TRUE(store->image(fs::path("1.png"), 300)) << "handed out a moment ago";
    store->image(fs::path("3.png"), 300);
    finishDecodes();
    // Loaded pictures are keyed by path and bucket, so the size 300 asked for is looked up as 320.
    EXPECT_FALSE(store->isLoaded({"1.png", 320}));
    EXPECT_TRUE(store->isLoaded({"2.png", 320}));
    // Two pictures of 400 bytes each: the cost of the evicted one has been taken off the total.
    EXPECT_EQ(store->totalCost(), 800);

    // A budget of 100 bytes is below the 400 of a single picture. The newest one stays all the
    // same, since evicting it would leave nothing to draw; the older one goes.
    auto tight = makeStore(12, 100);
    tight->image(fs::path("1.png"), 300);
    finishDecodes();
    tight->image(fs::path("2.png"), 300);
    finishDecodes();
    EXPECT_EQ(tight->loadedCount(), 1u);
    EXPECT_TRUE(tight->isLoaded({"2.png", 320})) << "over the budget alone, still kept";
}

// All three pictures arrive at 1000 seconds. edge.png is drawn at 1010 and new.png at 1100, and
// the trim runs at 1130. The idle times are then 130 seconds for old.png, 120 for edge.png and 30
// for new.png, and only the first exceeds the limit of 120.
TEST_F(ImageStoreTest, TrimDropsWhatWasNotDrawnForTwoMinutes) {
    auto store = makeStore();
    store->image(fs::path("old.png"), 300);
    store->image(fs::path("new.png"), 300);
    store->image(fs::path("edge.png"), 300);
    finishDecodes();
    now += 10;
    EXPECT_TRUE(store->image(fs::path("edge.png"), 300));
    now += 90;
    EXPECT_TRUE(store->image(fs::path("new.png"), 300));
    now += 30;  // edge.png was handed out exactly two minutes ago
    store->trim();
    EXPECT_FALSE(store->isLoaded({"old.png", 320})) << "arrived over two minutes ago, never drawn since";
    EXPECT_TRUE(store->isLoaded({"new.png", 320}));
    EXPECT_TRUE(store->isLoaded({"edge.png", 320})) << "only what is older than two minutes goes";
    EXPECT_EQ(store->loadedCount(), 2u);
}

// Works on real files in a temporary folder, so that reading, header checks and decoding run as
// they do for pictures from outside.
class PictureDecoderTest : public ::testing::Test {
protected:
    // Writes a PNG whose left half is opaque red and whose right half is opaque blue, so a test
    // can tell whether colours and sides survive decoding.
    fs::path png(const std::string& name, int width, int height) {
        auto image = Image::create(width, height);
        for (int y = 0; y < height; ++y) {
            // Rows are found through the stride, in bytes, because a row may be padded beyond its
            // width of four-byte pixels.
            auto* row = reinterpret_cast<std::uint32_t*>(image.data() + y * image.stride());
            for (int x = 0; x < width; ++x) row[x] = x < width / 2 ? 0xFFFF0000 : 0xFF0000FF;
        }
        // The pixels were written straight into the image's memory, so it is marked as changed
        // before it is encoded.
        image.markDirty();
        const fs::path file = temp / name;
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_TRUE(image.writePNG(file.string()));
        return file;
    }
    tarnhollow::testing::TempDir temp;
};

// A picture that does not decode (missing, or not a picture) is answered
// with nothing and told to nobody: the backdrop keeps its placeholder.
TEST_F(PictureDecoderTest, AFailedDecodeLogsNothing) {
    UILogCapture log;
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the thumbnail is asked for.
    std::ofstream(temp / "notes.png") << "not a picture";
    EXPECT_FALSE(ImageStore::thumbnail(temp / "notes.png", 300));
    EXPECT_FALSE(ImageStore::thumbnail(temp / "missing.png", 300));
    // The message after the check is built only when the check fails, and then there is a first
    // line to print.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().second;
}

// The limit applies to the longer side: 400 × 100 becomes 100 × 25. The edge between the colours
// then lies at x = 50, and the samples at 10 and 90 are far enough from it that blending while
// shrinking cannot change them.
TEST_F(PictureDecoderTest, ShrinksWhileReadingAndKeepsTheColours) {
    const auto bytes = platform::graphics::PictureDecoder::readFile(png("wide.png", 400, 100));
    ASSERT_TRUE(bytes) << bytes.error();
    const auto header = platform::graphics::PictureDecoder::readHeader(*bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 400);
    auto picture = platform::graphics::PictureDecoder::decode(*bytes, 100);
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->pixelWidth(), 100);
    EXPECT_EQ(picture->pixelHeight(), 25);
    EXPECT_EQ(picture->argb(10, 10), 0xFFFF0000u);
    EXPECT_EQ(picture->argb(90, 10), 0xFF0000FFu);
    auto small = platform::graphics::PictureDecoder::decodeFile(png("small.png", 20, 10), 100);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelWidth(), 20) << "never enlarged";
}

TEST_F(PictureDecoderTest, APictureDeclaringTooManyPixelsIsRefusedFromItsHeader) {
    // A valid PNG header declaring 20000 × 20000 pixels, and nothing after it.
    const unsigned char bomb[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 6, 0, 0, 0};
    const auto header = platform::graphics::PictureDecoder::readHeader(bomb);
    // At four bytes a pixel, 20000 × 20000 would need 1.6 billion bytes. The refusal has to come
    // from the declared size, before any memory is set aside for the pixels, and decode must
    // refuse the same bytes too.
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error(), "the picture is too large");
    EXPECT_FALSE(platform::graphics::PictureDecoder::decode(bomb, 64));
}

// The folder and its parent do not exist beforehand, so the import has to create them. The mask
// 0777 strips the file type from the mode, leaving read and write for the owner on the copy, and
// full access for the owner alone on the folder.
TEST_F(PictureDecoderTest, ImportedCopiesArePrivate) {
    const fs::path folder = temp / "support" / "Pictures";
    auto copy = BackdropImages::importCopy(png("mine.png", 8, 8), folder);
    ASSERT_TRUE(copy) << copy.error().message;
    struct stat info {};
    ASSERT_EQ(::stat(copy->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The sources that must be refused come first and a good picture last, which shows that earlier
// refusals do not spoil a later import. The check for leftovers also needs the folder to exist by
// then, since is_empty throws for a missing path.
TEST_F(PictureDecoderTest, OnlyARegularFileThatDecodesIsTaken) {
    const fs::path folder = temp / "support" / "Pictures";
    // A pipe would block a plain read for ever; a folder and a device are
    // no pictures either; a text file named like a picture does not decode.
    const fs::path pipe = temp / "pipe.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::ofstream(temp / "notes.png") << "not a picture";
    fs::create_directories(temp / "folder.png");
    for (const fs::path& source : {pipe, temp / "folder.png", fs::path("/dev/zero"), temp / "notes.png",
                                   temp / "missing.png"}) {
        EXPECT_FALSE(BackdropImages::importCopy(source, folder)) << source;
    }
    // Nothing was left behind, and a real picture is still taken.
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(BackdropImages::importCopy(png("mine.png", 8, 8), folder));
}

// A picture named by another program (the desktop's picture) is read only
// through a descriptor that was checked to be a regular file: a pipe put
// where the picture was is never read from, so the decode cannot wait on it.
TEST_F(PictureDecoderTest, APipeNamedLikeAPictureIsNeverReadFrom) {
    // Both pipes hold bytes that a read would take away, which untouched() can then tell. One pipe
    // goes to the thumbnail and the other to the decodes check, so each of the two ways in is
    // covered on its own.
    tarnhollow::testing::FilledPipe wall(temp / "wall.png", std::string(64, 'x'));
    tarnhollow::testing::FilledPipe own(temp / "own.png", std::string(64, 'x'));
    ASSERT_TRUE(wall.made() && own.made());
    EXPECT_FALSE(ImageStore::thumbnail(temp / "wall.png", 64));
    EXPECT_FALSE(BackdropImages::decodes(temp / "own.png"));
    EXPECT_TRUE(wall.untouched());
    EXPECT_TRUE(own.untouched());
}

}  // namespace
}  // namespace tarnhollow::ui
