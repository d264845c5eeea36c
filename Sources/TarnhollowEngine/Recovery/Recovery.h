#pragma once
// Recovery: the promise that the desktop comes back whatever happens to the app.
//
// A running session keeps a write-ahead record on disk of what it changed (the
// apps it hid, the browser windows it minimized). Whoever finds the record after
// the session went wrong puts things back from it:
//   - the end of the session itself, for what the engine couldn't give back;
//   - the watcher, a second copy of this executable started with
//     "--recover-after <pid>", which reads the owner's heartbeat on its
//     standard input and steps in when the owner dies, hangs or overruns;
//   - the next launch of the app, for records whose owner and watcher are gone.
//
// Files (all in `Recovery::directory()`, a 0700 folder owned by the user):
//   recovery-<pid>.json             the record of owner <pid> (mode 0600)
//   recovery-<pid>.json.unreadable  a record that could not be decoded, set aside
//   recovery-<pid>.lock             held (exclusive flock) by <pid>'s live watcher
// Nothing in the folder is acted on unless the folder and the file belong to
// the current user and are not writable by group or others.
//
// Nothing here throws. Failures come back as false, nothing or a leftover, and
// are logged (once, for those that would repeat).

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Dispatch/Task.h"
#include "Platform/System/Clocks.h"

namespace tarnhollow::platform::desktop {
class Workspace;
class Displays;
}  // namespace tarnhollow::platform::desktop

namespace tarnhollow::engine {

// The boot a record was written in, or the current one.
struct BootIdentity {
    std::optional<std::uint64_t> time;   // seconds since 1970; 0 means unknown
    std::optional<std::string> session;  // the kernel's boot id
    bool operator==(const BootIdentity&) const = default;

    static BootIdentity current();
};

// What a session changed and must be put back if the app dies first.
struct RecoveryRecord {
    static constexpr std::int64_t currentVersion = 2;

    struct HiddenApp {
        std::int32_t pid = 0;
        std::optional<std::string> bundleID;  // recognises a reused pid
        bool operator==(const HiddenApp&) const = default;
    };

    // One supervised browser whose minimized windows must come back.
    struct Browser {
        std::string bundleID;
        std::int32_t pid = 0;
        bool chromium = false;
        std::vector<std::string> restore;                       // Chromium family: windows to bring back
        std::optional<std::vector<std::string>> keepMinimized;  // Safari: minimized before the session
        std::optional<bool> firefox;
        bool operator==(const Browser&) const = default;
    };

    std::int64_t version = currentVersion;
    std::int32_t ownerPID = 0;
    std::optional<std::uint64_t> ownerStart;  // Processes::startTime of the owner
    std::optional<std::uint64_t> boot;        // boot time at writing; 0 means it couldn't be read
    std::optional<std::string> bootSession;
    std::vector<HiddenApp> hidden;
    std::optional<Browser> browser;
    std::vector<Browser> pending;
    // A shortcut that turned Do Not Disturb off where records came from. It is
    // carried along, never run: there is no such tool here.
    std::optional<std::string> focusOff;

    bool operator==(const RecoveryRecord&) const = default;

    // Written during the current boot. A boot time of 0 counts as unknown.
    bool sameBoot() const;
    bool sameBoot(const BootIdentity& current) const;
    // Whether anything in it is left to put back.
    bool listsAnything() const;
};

void to_json(nlohmann::json& j, const RecoveryRecord::HiddenApp& value);
void from_json(const nlohmann::json& j, RecoveryRecord::HiddenApp& value);
void to_json(nlohmann::json& j, const RecoveryRecord::Browser& value);
void from_json(const nlohmann::json& j, RecoveryRecord::Browser& value);
void to_json(nlohmann::json& j, const RecoveryRecord& value);
void from_json(const nlohmann::json& j, RecoveryRecord& value);

namespace Recovery {

// ---- The record and its store -------------------------------------------------

inline constexpr std::string_view watchFlag = "--recover-after";

// The recovery folder, worked out afresh at each use: TARNHOLLOW_RECOVERY_DIR
// when set and not empty, else <application support>/<app folder>/Recovery.
std::string directory();
std::string path(std::int32_t owner, const std::string& folder);
std::string lockPath(std::int32_t owner, const std::string& folder);

// Compact JSON of a record.
std::string encode(const RecoveryRecord& record);
enum class DecodeFailure { unreadable, newer };
// Decodes a record file's text. The version is looked at first, so a newer
// record is recognised even when the rest of it would not decode.
std::expected<RecoveryRecord, DecodeFailure> decode(std::string_view text);

// Writes atomically (temporary file, then rename), file mode 0600, folder 0700.
bool write(const RecoveryRecord& record, const std::string& folder);
// The owner's record; nothing when there is none this version may use.
// Undecodable files are set aside; newer ones and files that aren't private to
// this user are left alone (each logged once).
std::optional<RecoveryRecord> read(std::int32_t owner, const std::string& folder);
void clear(std::int32_t owner, const std::string& folder);
// Whether a record can be written there now (writes and removes a probe).
bool canWrite(const std::string& folder);

// Whether a folder is one this user alone controls: a directory owned by the
// current user that group and others cannot write to. Logs once when not.
bool isPrivateFolder(const std::string& folder);

// ---- Putting things back ------------------------------------------------------

struct Outcome {
    std::string summary;
    std::vector<RecoveryRecord::Browser> unfinished;
    std::vector<RecoveryRecord::HiddenApp> unfinishedHidden;
    std::optional<std::string> unfinishedFocus;  // never set here: the shortcut is carried, not run
    bool operator==(const Outcome&) const = default;

    bool finished() const { return unfinished.empty() && unfinishedHidden.empty() && !unfinishedFocus; }
};

struct UnhideResult {
    int unhidden = 0;                                    // apps asked to unhide
    std::vector<RecoveryRecord::HiddenApp> stillHidden;  // still hidden, or not judged now
    bool operator==(const UnhideResult&) const = default;
};

// Unhides the apps, waiting up to `settle` seconds (of awake time) for them to
// show; asks once more after half of it. Blocks; on the main thread the main
// run loop keeps turning meanwhile.
UnhideResult unhide(const std::vector<RecoveryRecord::HiddenApp>& apps, double settle);
// Puts a record back. Apps and browsers of another boot are left alone.
Outcome restore(const RecoveryRecord& record, double settle);
// Puts back (settle 1.5 s), then clears the owner's record or writes the
// leftovers in its place.
Outcome settle(const RecoveryRecord& record, const std::string& folder);

// What recovery reaches outside its own files: the workspace and displays of
// the desktop, the browsers, and the clock of the unhide wait. The defaults
// are the shared desktop, the browser drivers and real time; tests replace them.
struct Hooks {
    std::function<std::shared_ptr<platform::desktop::Workspace>()> workspace;
    std::function<std::shared_ptr<platform::desktop::Displays>()> displays;
    // Brings back a browser's windows: the number restored, nothing when the
    // browser can't be handled now.
    std::function<std::optional<int>(const RecoveryRecord::Browser&)> restoreWindows;
    std::function<std::uint64_t()> uptimeNanos;
    // One step of the unhide wait.
    std::function<void(double seconds)> pause;
    // Runs settling work off the main thread (the shared pool).
    std::function<void(std::function<void()>)> background;
};
Hooks defaultHooks();
// Installs hooks (unset members keep their defaults); returns the previous ones.
Hooks setHooks(Hooks hooks);
// The hooks in force, with every member set.
Hooks currentHooks();

// The default browser-window restore, by family (Chromium driver, Firefox
// reader and driver, the Safari script).
std::optional<int> restoreWindows(const RecoveryRecord::Browser& browser);
// The script that brings back Safari's miniaturized windows.
extern const char* const safariRestoreScript;

// ---- The watcher ---------------------------------------------------------------

struct WatchRequest {
    std::int32_t owner = 0;
    bool heartbeat = false;
    std::optional<std::string> relaunch;  // app bundle to reopen after putting things back
    bool operator==(const WatchRequest&) const = default;

    // The full argument list, program path first.
    static std::optional<WatchRequest> parse(const std::vector<std::string>& arguments);
    // The arguments after the program path.
    std::vector<std::string> arguments() const;
};

// One heartbeat line.
struct HeartbeatLine {
    enum class Kind { beat, end, other };
    Kind kind = Kind::other;
    std::uint64_t deadline = 0;  // for a beat; 0 means none
    bool operator==(const HeartbeatLine&) const = default;

    static HeartbeatLine parse(std::string_view line);
};

// Cuts the heartbeat byte stream into lines: invalid UTF-8 becomes U+FFFD, a
// character split across reads is kept whole, and a line that runs past 4096
// characters without a line feed is thrown away up to its line feed.
class HeartbeatBuffer {
public:
    static constexpr std::size_t maxPending = 4096;
    std::vector<std::string> feed(std::string_view bytes);
    const std::string& pending() const { return pending_; }

private:
    std::string pending_;
    std::size_t pendingChars_ = 0;
    bool discarding_ = false;
    std::string partial_;  // the start of a character split across reads
};

// The watcher's judgement of its owner. Times are uptime nanoseconds (time
// asleep doesn't count), except the deadline, which is on the monotonic clock.
struct WatchClock {
    struct Verdict {
        enum class Kind { fine, stalled, overdue };
        Kind kind = Kind::fine;
        std::uint64_t seconds = 0;
        bool operator==(const Verdict&) const = default;
    };

    std::uint64_t lastBeat = 0;
    std::uint64_t deadline = 0;
    bool beating = false;
    bool standingDown = false;
    std::optional<std::uint64_t> overdueSince;
    std::optional<std::uint64_t> lastCheck;
    bool operator==(const WatchClock&) const = default;

    void receive(std::string_view line, platform::system::UptimeInstant uptime);
    Verdict check(platform::system::UptimeInstant uptime, platform::system::MonotonicInstant monotonic);
    Verdict check(platform::system::UptimeInstant uptime, platform::system::MonotonicInstant monotonic,
                  double stallSeconds, double graceSeconds);
    // Time asleep or on hold: judgement starts afresh.
    void restartMeasures(platform::system::UptimeInstant uptime);
};

// TARNHOLLOW_WATCH_STALL (default 12) and TARNHOLLOW_WATCH_GRACE (default 120),
// in seconds.
double stall();
double deadlineGrace();

// Runs the watcher for the request; never returns (exits 0).
[[noreturn]] void watch(const WatchRequest& request, const std::string& folder);
[[noreturn]] void watch(std::int32_t owner, const std::string& folder);
// Whether the process was started as a watcher.
bool isWatcherProcess(std::int32_t pid);

// ---- Launch-time recovery and leftovers ------------------------------------------

struct Counts {
    int restored = 0;
    int failed = 0;
    bool operator==(const Counts&) const = default;
};

// Main thread, once per process: settles stale records in the background.
void recoverStaleAtLaunch();
// Nothing when no launch recovery was started; else waits for its counts.
platform::dispatch::Task<std::optional<Counts>> launchRecoveryFinished();
// The work of the launch recovery, synchronous.
Counts recoverStale(const std::string& folder);

// Main thread: tries the owner's leftovers again every 15 s, at most 20 times.
void retryLeftovers(std::int32_t owner);
// Main thread: stops the retries, waiting for an attempt in flight.
platform::dispatch::Task<void> stopRetryingLeftovers();
// Waits (up to `limit` seconds of uptime) while watchers of dead owners still work.
platform::dispatch::Task<void> waitForOtherWatchers(double limit, std::string folder);

// Process ids whose lock a live watcher holds, for owners that are gone.
std::vector<std::int32_t> busyWatchers(const std::string& folder);
// Whether a live watcher holds the owner's lock.
bool watcherHolds(std::int32_t owner, const std::string& folder);
// "recovery-<pid><suffix>" → pid (1 or more); anything else → nothing.
std::optional<std::int32_t> ownerFromName(std::string_view name, std::string_view suffix);

}  // namespace Recovery
}  // namespace tarnhollow::engine
