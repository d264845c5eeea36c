// A vector that holds its first few values in place, for what the view
// tree keeps per element and per layout pass (an animated frame's four
// numbers, the few sizes a view is asked for): growing and clearing it
// within its inline room never touches the heap, and a tree of thousands
// of elements is made, laid out and drawn without an allocation for each.
// Past the inline room it keeps every value on the heap, as a vector does.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

namespace tarnhollow::platform::views {

template <class T, std::size_t N>
class SmallVector {
public:
    SmallVector() = default;
    SmallVector(std::initializer_list<T> values) { assign(std::span<const T>(values.begin(), values.size())); }
    SmallVector(std::span<const T> values) { assign(values); }  // NOLINT: a vector's values, implicitly
    SmallVector(const std::vector<T>& values) { assign(std::span<const T>(values)); }  // NOLINT

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return size_ > N ? heap_.data() : inline_.data(); }
    const T* data() const { return size_ > N ? heap_.data() : inline_.data(); }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    T& back() { return data()[size_ - 1]; }

    void clear() {
        size_ = 0;
        heap_.clear();
    }
    void push_back(const T& value) {
        if (size_ < N) {
            inline_[size_++] = value;
            return;
        }
        if (size_ == N) heap_.assign(inline_.begin(), inline_.end());
        heap_.push_back(value);
        ++size_;
    }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        push_back(T{std::forward<Args>(args)...});
        return back();
    }
    void assign(std::span<const T> values) {
        clear();
        if (values.size() > N) {
            heap_.assign(values.begin(), values.end());
        } else {
            std::copy(values.begin(), values.end(), inline_.begin());
        }
        size_ = values.size();
    }
    std::vector<T> toVector() const { return {begin(), end()}; }
    operator std::span<const T>() const { return {data(), size_}; }  // NOLINT: read as a span

    friend bool operator==(const SmallVector& a, const SmallVector& b) { return a.same(b); }
    friend bool operator==(const SmallVector& a, std::span<const T> b) { return a.same(b); }

private:
    bool same(std::span<const T> other) const {
        return size_ == other.size() && std::equal(begin(), end(), other.begin());
    }

    std::size_t size_ = 0;
    std::array<T, N> inline_{};
    std::vector<T> heap_;  // every value, once there are more than N
};

}  // namespace tarnhollow::platform::views
