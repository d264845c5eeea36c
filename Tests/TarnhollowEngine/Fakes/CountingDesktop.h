#pragma once
// A desktop that passes every call to another one and counts the requests
// that change the caller's own windows, so a test can show that a steady pass
// sends the window server nothing.

#include <memory>

#include "TarnhollowEngine/Fakes/ForwardingDesktop.h"

namespace tarnhollow::engine::testing {

class CountingDesktop final : public ForwardingDesktop {
public:
    struct Counts {
        int created = 0;
        int framed = 0;
        int levelled = 0;
        int orderedFront = 0;
        int orderedOut = 0;
        int closed = 0;
        int total() const { return created + framed + levelled + orderedFront + orderedOut + closed; }
    };

    using ForwardingDesktop::ForwardingDesktop;

    Counts counts;

    std::optional<WindowNumber> createWindow(const platform::desktop::NewWindow& newWindow) override {
        ++counts.created;
        return ForwardingDesktop::createWindow(newWindow);
    }
    bool setFrame(WindowNumber number, const Rect& frame) override {
        ++counts.framed;
        return ForwardingDesktop::setFrame(number, frame);
    }
    bool setLevel(WindowNumber number, platform::desktop::Level level) override {
        ++counts.levelled;
        return ForwardingDesktop::setLevel(number, level);
    }
    bool orderFront(WindowNumber number) override {
        ++counts.orderedFront;
        return ForwardingDesktop::orderFront(number);
    }
    bool orderOut(WindowNumber number) override {
        ++counts.orderedOut;
        return ForwardingDesktop::orderOut(number);
    }
    bool closeWindow(WindowNumber number) override {
        ++counts.closed;
        return ForwardingDesktop::closeWindow(number);
    }
};

}  // namespace tarnhollow::engine::testing
