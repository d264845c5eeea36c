/*
 * Saves diagnostic reports as private files, keeps their number bounded, and packs them with the
 * logs, recovery files, system crash reports and a machine summary into one zip. save() picks a
 * name, creates the file exclusively and then prunes the folder; sampleHang() feeds it a
 * debugger's backtrace. exportArchive() takes the list from contents(), copies each acceptable
 * source into a private staging folder, and lets ZipWriter build the archive from those copies.
 * The staging folder must therefore last until the zip has been written, and it is removed on
 * every return path.
 */
#include "TarnhollowEngine/Foundation/Diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <zip.h>

#include "Platform/Foundation/UUID.h"
#include "Platform/System/Folders.h"
#include "Platform/System/RegularFile.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"
#include "TarnhollowEngine/Foundation/TextSupport.h"

namespace tarnhollow::engine {

namespace fs = std::filesystem;
namespace sys = platform::system;

namespace {

// Names the staging subfolder and the zip's top folder, and begins the zip's file name, so the
// unpacked folder matches the archive.
constexpr std::string_view archiveFolder = "Tarnhollow diagnostics";
// In seconds: 14 × 86,400 = 1,209,600.
constexpr std::int64_t fourteenDays = 1'209'600;
// The most of one file the archive takes; logs rotate at 2 MB and reports
// are smaller still.
constexpr std::uintmax_t largestSource = 32ull * 1024 * 1024;

// ---- Small file helpers --------------------------------------------------------------

bool endsWithAny(std::string_view name, std::initializer_list<std::string_view> endings) {
    return std::any_of(endings.begin(), endings.end(), [&](auto ending) { return name.ends_with(ending); });
}

// Names in the folder, ascending; a folder that cannot be read has none.
std::vector<std::string> sortedNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error-code overloads report failure without throwing. An error partway through ends the
    // loop but keeps the names gathered so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting makes the archive's entry order repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Creates a new private file (0600 from the start) and writes all of `bytes`.
// Fails with EEXIST when the name is taken.
std::expected<void, int> writeNewPrivateFile(const fs::path& path, std::string_view bytes) {
    // O_CREAT with O_EXCL makes the existence test and the creation one step, and refuses a link
    // already standing at that name. save() relies on this when two writers choose the same name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from `written` until all
        // are out.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Kept before the cleanup calls below, which can overwrite errno. The partial file is
            // then removed, so that no truncated report stays behind.
            const int error = errno;
            ::close(fd);
            ::unlink(path.c_str());
            return std::unexpected(error);
        }
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a delayed write error first at close, so its result counts too.
    if (::close(fd) != 0) return std::unexpected(errno);
    return {};
}

// A small fact file of the kernel's (/sys, /proc), links followed.
std::optional<std::string> readFactFile(const fs::path& path) {
    auto bytes = sys::readRegularFile({.file = path, .maximumBytes = 64 * 1024});
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// One of the archive's files, read through one checked descriptor: a plain
// file of this user's (not a link, a pipe or a device) within the bound. The
// system's crash folder is shared with every user, so anything else there
// may be someone's plant (a link to the person's own private file, a pipe
// that never ends, a huge sparse file): it is left out, with a log line.
std::optional<std::string> readArchiveSource(const std::string& entry, const fs::path& path) {
    // The owner is compared with the effective user, and links are refused at the read itself, so
    // the earlier listing in contents() need not be relied on for either.
    auto bytes = sys::readRegularFile(
        {.file = path, .maximumBytes = largestSource, .followLinks = false, .owner = ::geteuid()});
    if (!bytes) {
        log(fmt::format("left out of the diagnostics: {}: {}", entry, bytes.error().reason));
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

// ---- Names and stamps -------------------------------------------------------------------

std::string utcStamp(Diagnostics::Time at, const char* format) {
    // Report names use UTC, so reportDate() can turn them back into a time whatever the local zone
    // is.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    // strftime returns 0 when the text does not fit the buffer, which gives an empty string here.
    // Formats must stay short enough for 64 bytes with the terminator.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &utc);
    return std::string(buffer, length);
}

// The same as utcStamp() but in the machine's time zone; it is used for the archive's name, which
// is not parsed back here.
std::string localStamp(Diagnostics::Time at, const char* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

// Letters, marks and digits (Unicode) and hyphens of the kind, in order.
std::string cleanedKind(std::string_view kind) {
    // Decoded first, so that the walk below meets only valid code points.
    const std::string valid = text::decodeUTF8Lossy(kind);
    std::string cleaned;
    for (std::size_t i = 0; i < valid.size();) {
        const auto cp = text::codePointAt(valid, i);
        const auto category = U_GET_GC_MASK(static_cast<UChar32>(cp.value));
        // Slashes, dots, spaces and underscores all fall outside these categories, so a kind
        // cannot add a folder or an extension to the name: "cpu/use v2" becomes "cpuusev2".
        if (cp.value == '-' || (category & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0) {
            cleaned.append(valid, i, cp.length);
        }
        i += cp.length;
    }
    // A kind with nothing left still needs a word, or the name would end in a bare hyphen.
    return cleaned.empty() ? "report" : cleaned;
}

// ---- The archive ---------------------------------------------------------------------------

class ZipWriter {
public:
    // Builds the whole zip in a growing memory buffer. Callers check ready() first, since the add
    // methods use the archive handle unchecked, then add entries, and call writeTo() once at the
    // end. After a false result, failure() gives the reason.
    ZipWriter() {
        zip_error_init(&error_);
        source_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
        if (source_ == nullptr) return;
        archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error_);
        if (archive_ == nullptr) {
            // A failed open does not take over the source, so it is still this object's to free.
            // Clearing the pointer stops the destructor from freeing it again.
            zip_source_free(source_);
            source_ = nullptr;
            return;
        }
        zip_source_keep(source_);  // the bytes outlive the archive handle
    }
    ~ZipWriter() {
        // Still set when writeTo() was not reached or its zip_close failed; discarding drops the
        // entries without writing an archive.
        if (archive_ != nullptr) zip_discard(archive_);
        if (source_ != nullptr) zip_source_free(source_);
        zip_error_fini(&error_);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool ready() const { return archive_ != nullptr; }
    // The cast is needed because libzip takes a non-const pointer here: it may store the composed
    // message inside the error object.
    std::string failure() const { return zip_error_strerror(const_cast<zip_error_t*>(&error_)); }

    bool addFolder(const std::string& name) {
        const zip_int64_t index = zip_dir_add(archive_, name.c_str(), ZIP_FL_ENC_UTF_8);
        if (index < 0) return fail();
        // Unix permissions sit in the upper 16 bits of the attributes. A folder with mode 0700 is
        // octal 040700, or 0x41C0, which becomes 0x41C00000 after the shift.
        zip_file_set_external_attributes(archive_, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFDIR | 0700) << 16);
        return true;
    }
    bool addFile(const std::string& name, const fs::path& path) {
        // Only refers to the file; libzip reads its bytes in zip_close. The file must therefore
        // stay in place until writeTo() has run.
        zip_source_t* file = zip_source_file(archive_, path.c_str(), 0, -1);
        if (file == nullptr) return fail();
        const zip_int64_t index = zip_file_add(archive_, name.c_str(), file, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add takes ownership of the source only on success, so a failed add has to
            // free it here.
            zip_source_free(file);
            return fail();
        }
        zip_file_set_external_attributes(archive_, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFREG | 0600) << 16);
        return true;
    }
    // Finishes the archive and writes its bytes to `fd`.
    bool writeTo(int fd) {
        // Here the staged files are read and compressed into the memory buffer. On failure the
        // handle stays valid, which lets fail() read its error and the destructor discard it.
        if (zip_close(archive_) != 0) return fail();
        // A successful zip_close has freed the handle; without this reset the destructor would
        // discard it a second time.
        archive_ = nullptr;
        // Reads the finished archive back from the buffer through the reference kept in the
        // constructor.
        if (zip_source_open(source_) != 0) return sourceFailed();
        char chunk[65536];
        for (;;) {
            const zip_int64_t n = zip_source_read(source_, chunk, sizeof chunk);
            if (n < 0) {
                zip_source_close(source_);
                return sourceFailed();
            }
            if (n == 0) break;
            std::size_t written = 0;
            // One chunk may need several writes; the next chunk is read only when this one is
            // fully out.
            while (written < static_cast<std::size_t>(n)) {
                const ssize_t w = ::write(fd, chunk + written, static_cast<std::size_t>(n) - written);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    zip_source_close(source_);
                    zip_error_set(&error_, ZIP_ER_WRITE, errno);
                    return false;
                }
                written += static_cast<std::size_t>(w);
            }
        }
        zip_source_close(source_);
        return true;
    }

private:
    // Copies the archive's error into `error_`, so that failure() has one place to look and the
    // text survives the handle. Needs a live `archive_`, so steps after zip_close use
    // sourceFailed() instead.
    bool fail() {
        zip_error_set(&error_, zip_error_code_zip(zip_get_error(archive_)),
                      zip_error_code_system(zip_get_error(archive_)));
        return false;
    }
    bool sourceFailed() {
        zip_error_t* sourceError = zip_source_error(source_);
        zip_error_set(&error_, zip_error_code_zip(sourceError), zip_error_code_system(sourceError));
        return false;
    }

    zip_error_t error_{};
    // Holds this object's own reference, separate from the one the archive takes over.
    zip_source_t* source_ = nullptr;
    zip_t* archive_ = nullptr;
};

// Removes the staging folder however the export ends.
struct StagingFolder {
    // Empty until the folder has really been created, so the destructor removes only what this
    // export made.
    fs::path path;
    ~StagingFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

std::string trimmedLine(const std::optional<std::string>& text) {
    // A missing file and a blank one both come out as an empty string, so callers need just one
    // test.
    return text ? text::trimmed(text::decodeUTF8Lossy(*text)) : std::string();
}

std::string osRelease() {
    std::ifstream in("/etc/os-release");
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("PRETTY_NAME=")) continue;
        // Skips the 12 characters of "PRETTY_NAME=".
        std::string value = line.substr(12);
        // Quotes go only as a matching pair: "Example 5" in double quotes becomes Example 5, while
        // a lone quote character stays because the size must be at least 2.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

std::string machineModel() {
    // The firmware's product name comes first; the device tree is the fallback on boards without
    // one. Device-tree strings end in a NUL byte, which is stripped before the emptiness test.
    for (const char* source : {"/sys/devices/virtual/dmi/id/product_name", "/proc/device-tree/model"}) {
        std::string model = trimmedLine(readFactFile(source));
        while (!model.empty() && model.back() == '\0') model.pop_back();
        if (!model.empty()) return model;
    }
    return "unknown";
}

}  // namespace

// ---- Folders ----------------------------------------------------------------------------------

fs::path Diagnostics::reportsDirectory() {
    if (auto configured = sys::environmentValue("TARNHOLLOW_REPORTS")) return fs::path(*configured);
    // Sits beside the log file, so a different default log path moves the reports with it.
    return fs::path(EngineLog::defaultPath()).parent_path() / "Reports";
}

fs::path Diagnostics::exportsDirectory() { return fs::path(EngineLog::defaultPath()).parent_path() / "Exports"; }

std::optional<fs::path> Diagnostics::systemReportsDirectory() {
    if (auto configured = sys::environmentValue("TARNHOLLOW_SYSTEM_REPORTS")) return fs::path(*configured);
    return fs::path("/var/crash");
}

// ---- Reports -------------------------------------------------------------------------------------

std::string Diagnostics::reportName(Time at, std::string_view kind, std::string_view ext, const fs::path& folder) {
    const std::string base = utcStamp(at, "%Y%m%d-%H%M%S") + "-" + cleanedKind(kind);
    std::string name = base + "." + std::string(ext);
    std::error_code error;
    // Numbering starts at 2: a taken "stamp-hang.txt" leads to "stamp-hang-2.txt", then
    // "stamp-hang-3.txt". The result is only a proposal, because the name can be taken before the
    // caller creates the file, and an error from exists() also ends the search.
    for (int n = 2; fs::exists(folder / name, error); ++n) name = fmt::format("{}-{}.{}", base, n, ext);
    return name;
}

void Diagnostics::save(std::string_view report, std::string_view kind, std::string_view ext, const fs::path& folder,
                       Time at) {
    (void)sys::makeFolders(folder);
    std::string bytes;
    // With full URLs switched on, the report is stored byte for byte, with neither the decoding
    // nor the redaction below.
    if (EngineLog::fullURLs()) {
        bytes = std::string(report);
    } else {
        std::string text = text::decodeUTF8Lossy(report);
        // JSON may write a slash as a backslash and a slash. Undoing that first hands redactURLs()
        // addresses with plain slashes. The search resumes one past the new slash.
        for (std::size_t pos = text.find("\\/"); pos != std::string::npos; pos = text.find("\\/", pos + 1)) {
            text.replace(pos, 2, "/");
        }
        bytes = LogPrivacy::redactURLs(text);
    }
    // Another writer may take the name between choosing and creating it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Chosen afresh on each attempt, so a name lost to another writer is seen as taken next
        // time.
        const std::string name = reportName(at, kind, ext, folder);
        auto written = writeNewPrivateFile(folder / name, bytes);
        if (written) {
            log(fmt::format("saved a {} report from macOS: {}", kind, name));
            // Passes the new name along so that pruning cannot remove the report just saved, even
            // if its file time looks old.
            prune(folder, name);
            return;
        }
        // Only a taken name is worth another attempt; a full disk or a missing folder would fail
        // the same way again.
        if (written.error() != EEXIST) break;
    }
    log(fmt::format("couldn't save a {} report", kind));
}

std::optional<Diagnostics::Time> Diagnostics::reportDate(std::string_view name) {
    // The stamp fills 15 characters: eight digits, a hyphen at index 8, then six digits. Anything
    // after that is not examined.
    if (name.size() < 15 || name[8] != '-') return std::nullopt;
    int fields[6] = {};
    // Start and length of year, month, day, hour, minute and second; the jump from 6 to 9 steps
    // over the hyphen.
    const std::pair<int, int> spans[6] = {{0, 4}, {4, 2}, {6, 2}, {9, 2}, {11, 2}, {13, 2}};
    for (int f = 0; f < 6; ++f) {
        int value = 0;
        for (int k = 0; k < spans[f].second; ++k) {
            const char c = name[static_cast<std::size_t>(spans[f].first + k)];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        fields[f] = value;
    }
    std::tm utc{};
    // std::tm counts years from 1900 and months from 0.
    utc.tm_year = fields[0] - 1900;
    utc.tm_mon = fields[1] - 1;
    utc.tm_mday = fields[2];
    utc.tm_hour = fields[3];
    utc.tm_min = fields[4];
    utc.tm_sec = fields[5];
    // timegm does not reject fields out of range but carries them over: 30 February becomes a day
    // in March, and second 60 the next minute.
    const std::time_t seconds = ::timegm(&utc);
    std::tm check{};
    gmtime_r(&seconds, &check);
    // Converting back and comparing catches any such carry, so only a real calendar time is
    // accepted.
    if (check.tm_year != fields[0] - 1900 || check.tm_mon != fields[1] - 1 || check.tm_mday != fields[2] ||
        check.tm_hour != fields[3] || check.tm_min != fields[4] || check.tm_sec != fields[5]) {
        return std::nullopt;
    }
    return std::chrono::system_clock::from_time_t(seconds);
}

void Diagnostics::prune(const fs::path& folder, std::string_view justWritten) {
    // By when each was saved, not by the stamp in its name: a clock that ran
    // ahead and was set back leaves names that sort after every report saved
    // since.
    struct Report {
        std::string name;
        std::int64_t savedNanos = 0;
    };
    std::vector<Report> reports;
    for (auto& name : sortedNames(folder)) {
        // Files with other endings are neither counted nor removed.
        if (!endsWithAny(name, {".json", ".txt"})) continue;
        struct stat info {};
        // lstat judges a link by its own time, not its target's. A file that vanished since the
        // listing is skipped.
        if (::lstat((folder / name).c_str(), &info) != 0) continue;
        // Nanoseconds keep the order of reports saved within the same second.
        const std::int64_t saved = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        reports.push_back({std::move(name), saved});
    }
    if (reports.size() <= keptReports) return;
    // Newest first; the one just written before all, whatever its time.
    std::stable_sort(reports.begin(), reports.end(), [&](const Report& a, const Report& b) {
        const bool aJust = a.name == justWritten, bJust = b.name == justWritten;
        // Exactly one of the two is the new report, and it sorts first. That puts it at index 0,
        // outside the range removed below as long as `keptReports` is at least 1.
        if (aJust != bJust) return aJust;
        if (a.savedNanos != b.savedNanos) return a.savedNanos > b.savedNanos;
        // Equal times fall back to the name, so the choice of what to remove does not depend on
        // directory order.
        return a.name > b.name;
    });
    for (std::size_t i = keptReports; i < reports.size(); ++i) {
        std::error_code ignored;
        fs::remove(folder / reports[i].name, ignored);
    }
}

// ---- The archive -----------------------------------------------------------------------------------

std::vector<Diagnostics::Entry> Diagnostics::contents(const fs::path& log, const fs::path& reports,
                                                      const fs::path& recovery, const std::optional<fs::path>& system,
                                                      Time now) {
    // Pairs a path inside the archive with the file it comes from. This only lists candidates;
    // exportArchive() opens them later and may still leave some out.
    std::vector<Entry> entries;
    std::error_code error;
    // The current log and two older generations; those that do not exist are passed over.
    for (const char* generation : {"", ".1", ".2"}) {
        const fs::path source = log.string() + generation;
        if (fs::exists(source, error)) entries.emplace_back(std::string("log/tarnhollow.log") + generation, source);
    }
    for (const auto& [folder, entryFolder] : {std::pair{reports, "reports/"}, std::pair{recovery, "recovery/"}}) {
        for (const auto& name : sortedNames(folder)) {
            if (endsWithAny(name, {".json", ".txt", ".unreadable"}))
                entries.emplace_back(entryFolder + name, folder / name);
        }
    }
    if (!system) return entries;
    const auto nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    for (const auto& name : sortedNames(*system)) {
        // The comparison is case-sensitive, so both spellings are listed.
        if (!(name.starts_with("Tarnhollow") || name.starts_with("tarnhollow"))) continue;
        if (!endsWithAny(name, {".ips", ".crash", ".hang", ".spin"})) continue;
        struct stat info {};
        if (::stat((*system / name).c_str(), &info) != 0) continue;
        // A file aged exactly 1,209,600 seconds is left out, and one a second younger stays. A
        // time in the future gives a negative age and stays too.
        if (nowSeconds - static_cast<std::int64_t>(info.st_mtim.tv_sec) >= fourteenDays) continue;
        entries.emplace_back("macos-reports/" + name, *system / name);
    }
    return entries;
}

std::expected<fs::path, EngineStartError> Diagnostics::exportArchive(const fs::path& folder,
                                                                     const std::string& appVersion,
                                                                     const fs::path& recoveryDirectory) {
    const auto failed = [](const std::string& message) { return std::unexpected(EngineStartError{message}); };
    if (auto made = sys::makeFolders(folder); !made) return failed(made.error());

    // A private staging folder under a name nobody can guess.
    const fs::path privateRoot = sys::temporaryRoot() / AppFolder::name();
    // Checked before anything is staged, since copies of logs and reports are about to be placed
    // beneath it.
    if (auto made = sys::ensurePrivateFolder(privateRoot); !made) return failed(made.error());
    StagingFolder staging;
    const fs::path stagingPath =
        privateRoot / ("tarnhollow-diagnostics-" + platform::foundation::UUID::random().uuidString());
    // mkdir fails if the name exists, so success means that the folder is new and was created with
    // access for this user alone.
    if (::mkdir(stagingPath.c_str(), 0700) != 0) return failed(stagingPath.string() + ": " + std::strerror(errno));
    // Set only now, which arms the cleanup; every return from here on removes the folder.
    staging.path = stagingPath;
    const fs::path top = stagingPath / std::string(archiveFolder);
    if (::mkdir(top.c_str(), 0700) != 0) return failed(top.string() + ": " + std::strerror(errno));

    // Comes before the log is copied, so that lines still pending can be part of the copy.
    flushLog();

    const Time now = std::chrono::system_clock::now();
    std::vector<std::string> staged;
    for (const auto& [entry, source] :
         contents(EngineLog::path(), reportsDirectory(), recoveryDirectory, systemReportsDirectory(), now)) {
        // An entry such as "log/tarnhollow.log.1" keeps its folder under `top`, so the staged tree
        // has the same layout as the zip.
        const fs::path target = top / entry;
        if (auto made = sys::makeFolders(target.parent_path()); !made) return failed(made.error());
        // A source that is unreadable or not a plain file of the user's just
        // leaves its entry out.
        auto bytes = readArchiveSource(entry, source);
        // Listed only once the copy is complete, since each listed entry must exist when the zip
        // is built. The zip then reads the copies, so a log that keeps growing cannot change under
        // it.
        if (bytes && writeNewPrivateFile(target, *bytes)) staged.push_back(entry);
    }
    // Unlike a missing source, a summary that cannot be written ends the export.
    if (auto written = writeNewPrivateFile(top / "system.txt", systemSummary(appVersion)); !written) {
        return failed((top / "system.txt").string() + ": " + std::strerror(written.error()));
    }
    staged.push_back("system.txt");

    // The archive file, created private before anything is written to it.
    fs::path archive;
    int fd = -1;
    // Tries the plain name first, then adds 2, 3 and so on up to 999 while the name is taken.
    // O_EXCL ensures that an earlier archive is never overwritten.
    for (int n = 1; fd < 0 && n < 1000; ++n) {
        const std::string stamp = localStamp(std::chrono::system_clock::now(), "%Y-%m-%d %H.%M");
        const std::string name = n == 1 ? fmt::format("{} {}.zip", archiveFolder, stamp)
                                        : fmt::format("{} {} {}.zip", archiveFolder, stamp, n);
        archive = folder / name;
        fd = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return failed("Couldn\u2019t make the diagnostics file: " + std::string(std::strerror(errno)));
    }
    if (fd < 0) return failed("Couldn\u2019t make the diagnostics file: no free name");

    // Declared after `staging` and so destroyed before it: the writer is gone before the files it
    // refers to are removed.
    ZipWriter zip;
    // From here `ok` short-circuits each later step, so nothing is added to a writer that failed
    // to open, and the first failure is the one reported.
    bool ok = zip.ready() && zip.addFolder(std::string(archiveFolder) + "/");
    std::vector<std::string> folders;
    for (std::size_t i = 0; ok && i < staged.size(); ++i) {
        const auto& entry = staged[i];
        if (auto slash = entry.rfind('/'); slash != std::string::npos) {
            // For "reports/a.txt" this is "reports/". Each folder gets its own entry once, before
            // its first file; "system.txt" has no slash and goes straight under the top folder.
            const std::string sub = entry.substr(0, slash + 1);
            if (std::find(folders.begin(), folders.end(), sub) == folders.end()) {
                folders.push_back(sub);
                ok = zip.addFolder(std::string(archiveFolder) + "/" + sub);
            }
        }
        ok = ok && zip.addFile(std::string(archiveFolder) + "/" + entry, top / entry);
    }
    ok = ok && zip.writeTo(fd);
    ::close(fd);
    if (!ok) {
        ::unlink(archive.c_str());
        // The partial zip is removed first, so a failed export leaves no broken archive in the
        // folder.
        return failed("Couldn\u2019t make the diagnostics file: " + zip.failure());
    }
    log("exported diagnostics: " + archive.filename().string());
    return archive;
}

// ---- Hang samples --------------------------------------------------------------------------------

std::string Diagnostics::sampler() {
    // An override set to nothing counts as unset and falls through to the default path.
    if (auto configured = sys::environmentValue("TARNHOLLOW_GDB"); configured && !configured->empty())
        return *configured;
    return "/usr/bin/gdb";
}

void Diagnostics::sampleHang(std::int32_t pid, double limit) {
    // Zero and negative numbers do not name a single process.
    if (pid <= 0) return;
    // Attaches gdb to the process and prints the stack of every thread. --batch makes gdb exit
    // after the command, and --nx keeps the user's gdb start-up files from being run. The target
    // is paused while gdb is attached.
    const auto result = run(
        ProcessCommand{sampler(), {"--batch", "--nx", "-p", std::to_string(pid), "-ex", "thread apply all bt"}}, limit);
    // A failed run or one without output saves nothing, so it cannot push an older useful report
    // out through prune().
    if (!result.ok || result.output.empty()) return;
    save(result.output + "\n", "hang-sample", "txt", reportsDirectory(), std::chrono::system_clock::now());
}

// ---- System summary -------------------------------------------------------------------------------

std::string Diagnostics::systemSummary(const std::string& appVersion) {
    utsname names{};
    // A failed uname still yields a line, with "unknown" in place of the release.
    std::string kernel = ::uname(&names) == 0 ? std::string(names.release) : std::string("unknown");
    const std::string distribution = osRelease();
    if (!distribution.empty()) kernel += " (" + distribution + ")";

    const long cores = ::sysconf(_SC_NPROCESSORS_CONF);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot tell, hence the tests. Widening before the
    // multiplication avoids overflow where long has 32 bits, and the division rounds down:
    // 4,000,000 pages of 4,096 bytes are 15.26 GiB and print as 15.
    const unsigned long long gib =
        pages > 0 && pageSize > 0
            ? static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / 1'073'741'824ULL
            : 0;

    std::timespec boot{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    // The boot clock also counts time spent suspended. Whole hours only: 7,199 seconds print as 1.
    const long hours = static_cast<long>(boot.tv_sec / 3600);
    // A machine without this file reads as an empty string and so as "off".
    const bool lowPower = trimmedLine(readFactFile("/sys/firmware/acpi/platform_profile")) == "low-power";

    std::string summary;
    summary += "Tarnhollow " + appVersion + "\n";
    summary += "Linux " + kernel + "\n";
    summary += fmt::format("Machine {}, {} cores, {} GB\n", machineModel(), cores, gib);
    summary += fmt::format("Up {} h; low power mode {}\n", hours, lowPower ? "on" : "off");
    summary += "Exported " + utcStamp(std::chrono::system_clock::now(), "%Y-%m-%dT%H:%M:%SZ") + "\n";
    return summary;
}

}  // namespace tarnhollow::engine
