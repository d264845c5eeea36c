#pragma once
// Reads one Firefox process through Accessibility into a FirefoxSnapshot: its
// windows (normal, pop-up, dialog), their titles, minimized and private state,
// frames, the page each shows, and each normal window's tabs in strip order
// with the selected one. Firefox offers nothing else to automate it, so the
// reader finds its way by the DOM identifiers Firefox gives its own chrome
// ("tabbrowser-tabs", "tabbrowser-tabpanels", "nav-bar",
// "window-modal-dialog") and never walks into web content.
//
// Windows and tabs are named by short ids ("ff1", "ff2", ...) that the one
// registry of the process hands out and keeps stable across reads; plans name
// windows and tabs by them and the Firefox driver finds their elements by
// them. Every read of the system (guard passes, the catalogue, recovery, the
// app shell) goes through live() and the shared registry, from any thread.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Desktop/Desktop.h"
#include "TarnhollowEngine/Browsers/BrowserDrivers.h"

namespace tarnhollow::engine {

// One Accessibility element as the reader sees it. Reads that fail give no
// value (or no children): below the window list nothing is an error.
class FirefoxNode {
public:
    virtual ~FirefoxNode() = default;
    virtual std::optional<std::string> string(const std::string& attribute) const = 0;
    // A number attribute as an integer (a Boolean counts as 0 or 1).
    virtual std::optional<std::int64_t> number(const std::string& attribute) const = 0;
    virtual std::vector<std::shared_ptr<const FirefoxNode>> children() const = 0;
    // "AXPosition" and "AXSize"; absent when either can't be read.
    virtual std::optional<Rect> frame() const = 0;
    // Whether the other node stands for the same element, whichever read it came from.
    virtual bool same(const FirefoxNode& other) const = 0;
    // A hint that these attributes of these nodes (this one among them) are
    // about to be read; a node that can fetch them together does so.
    virtual void prefetch(const std::vector<std::shared_ptr<const FirefoxNode>>& nodes,
                          const std::vector<std::string>& attributes) const {
        (void)nodes;
        (void)attributes;
    }
};
using FirefoxNodePtr = std::shared_ptr<const FirefoxNode>;

// Where Firefox is reached and how a wait blocks the caller: the desktop
// whose Accessibility is used, and a pause (a plain sleep of the thread when
// empty; tests move a manual clock instead).
struct FirefoxAccess {
    std::shared_ptr<platform::desktop::Desktop> desktop;
    std::function<void(double seconds)> pause;
    void wait(double seconds) const;
};

// An element of a live Firefox, through the Accessibility stand-in.
//
// Every attribute read is a request to Firefox, so one read fetches what it
// will need of many elements at once (prefetch) into a batch that lives as
// long as that read: nodes of the read answer from it, and once the read is
// over every node reads Firefox afresh again.
class LiveFirefoxNode final : public FirefoxNode {
public:
    // Values fetched during one read, by element and attribute.
    struct Batch;

    explicit LiveFirefoxNode(platform::accessibility::AXElement element, std::weak_ptr<Batch> batch = {})
        : element_(std::move(element)), batch_(std::move(batch)) {}

    std::optional<std::string> string(const std::string& attribute) const override;
    std::optional<std::int64_t> number(const std::string& attribute) const override;
    std::vector<FirefoxNodePtr> children() const override;
    std::optional<Rect> frame() const override;
    bool same(const FirefoxNode& other) const override;
    void prefetch(const std::vector<FirefoxNodePtr>& nodes, const std::vector<std::string>& attributes) const override;
    const platform::accessibility::AXElement& element() const { return element_; }

    // The process's window nodes, with the given messaging time-out (seconds),
    // reading into `batch` while it lives.
    static std::expected<std::vector<FirefoxNodePtr>, FirefoxReadError> windows(Pid pid, double timeout,
                                                                                const FirefoxAccess& access,
                                                                                std::weak_ptr<Batch> batch = {});
    static std::shared_ptr<Batch> makeBatch();
    // Switches the process's accessibility tree on.
    static void askForAccessibility(Pid pid, const FirefoxAccess& access);

private:
    std::expected<nlohmann::json, int> read(const std::string& attribute) const;

    platform::accessibility::AXElement element_;
    std::weak_ptr<Batch> batch_;
};

// The ids of the Firefox elements this process has seen. Ids are "ff" and a
// number from one counter for every process, window and tab, so an id never
// names two elements and is never reused. An element keeps its id while the
// reads of its process see it; the first complete read (no dialog window
// open) that no longer sees it forgets it, and the ids of an ended process go
// at the next read of any Firefox.
//
// Safe from any thread; its lock is held only for single operations. Two
// reads of one process may run at once (the catalogue and a guard's pass):
// a read forgets only elements that no read still in flight has seen and
// that no read that began after it has seen, so neither drops the other's ids.
class FirefoxRegistry {
public:
    static FirefoxRegistry& shared();
    FirefoxRegistry() = default;
    FirefoxRegistry(const FirefoxRegistry&) = delete;
    FirefoxRegistry& operator=(const FirefoxRegistry&) = delete;

    // One read of one process, from its first id to its pruning.
    class Reading {
    public:
        ~Reading();
        Reading(Reading&& other) noexcept
            : registry_(other.registry_), pid_(other.pid_), ticket_(std::exchange(other.ticket_, 0)) {}
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        // The node's id, handed out when the node is new.
        std::string id(const FirefoxNodePtr& node);
        // Forgets what this read no longer saw and what belongs to ended processes.
        void keep(const std::vector<FirefoxNodePtr>& kept);

    private:
        friend class FirefoxRegistry;
        Reading(FirefoxRegistry& registry, Pid pid, std::uint64_t ticket)
            : registry_(registry), pid_(pid), ticket_(ticket) {}
        FirefoxRegistry& registry_;
        Pid pid_;
        std::uint64_t ticket_;
    };

    Reading reading(Pid pid);
    // The node registered under an id, whatever its process.
    FirefoxNodePtr node(const std::string& id) const;
    // Notes a read of the process; true when it is the first since the app
    // started or since the process was last found gone.
    bool wake(Pid pid);

private:
    struct Entry {
        std::string id;
        Pid pid = 0;
        FirefoxNodePtr node;
        std::uint64_t seen = 0;  // the latest read that saw it
    };
    std::string idLocked(const FirefoxNodePtr& node, Pid pid, std::uint64_t ticket);
    void keepLocked(const std::vector<FirefoxNodePtr>& kept, Pid pid, std::uint64_t ticket);

    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    std::uint64_t next_ = 1;
    std::set<Pid> awake_;
    std::uint64_t nextTicket_ = 1;
    std::multiset<std::uint64_t> inFlight_;
};

namespace firefox_reader {

// The live read every caller uses. The first read of a process switches its
// accessibility tree on and retries an empty or unrecognized result up to 10
// times 0.2 s apart; later reads make one attempt. Blocks the caller.
std::expected<FirefoxSnapshot, FirefoxReadError> live(Pid pid, FirefoxRegistry& registry, const FirefoxAccess& access);

// The snapshot of one process's window nodes; fails only as `unrecognized`.
std::expected<FirefoxSnapshot, FirefoxReadError> snapshot(const std::vector<FirefoxNodePtr>& windows,
                                                          FirefoxRegistry& registry, Pid pid);

// Breadth-first, from `start` itself, at most `depth` levels below it, never
// below a web area: the first node whose DOM identifier (or role) matches.
FirefoxNodePtr findID(const FirefoxNodePtr& start, const std::string& identifier, int depth);
FirefoxNodePtr findRole(const FirefoxNodePtr& start, const std::string& role, int depth);

}  // namespace firefox_reader

}  // namespace tarnhollow::engine
