// The body of an HTTP request in the multipart/form-data format: text fields
// and files, each a part introduced by a boundary line. The feedback sender
// posts a draft with it, sending `contentType` as the Content-Type header and
// `body` as the request body.
//
// Names, file names and types go into the part headers as given, between
// double quotes, so they must not hold a carriage return, a line feed or a
// double quote: such a part is refused and the form left unchanged, since
// it could otherwise add headers or parts of its own.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tarnhollow::core {

class MultipartForm {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Which text of a refused part was unsafe.
    enum class Refusal { name, filename, type };

    // A form whose boundary is "Tarnhollow-" and a fresh random UUID.
    MultipartForm();
    // A form with the given boundary (for a body compared byte for byte).
    explicit MultipartForm(std::string boundary) : boundary_(std::move(boundary)) {}

    const std::string& boundary() const { return boundary_; }
    // "multipart/form-data; boundary=" and the boundary.
    std::string contentType() const;

    // Appends one text field; the value is written as given, line breaks
    // included.
    std::expected<void, Refusal> add(std::string_view name, std::string_view value);
    // Appends one file, its data byte for byte.
    std::expected<void, Refusal> addFile(std::string_view name, std::string_view filename, std::string_view type,
                                         const Bytes& data);

    // The parts added so far followed by the closing line. Parts may still
    // be added afterwards and appear in the next reading.
    Bytes body() const;

private:
    void append(std::string_view text);
    void append(const Bytes& bytes);

    std::string boundary_;
    Bytes parts_;
};

}  // namespace tarnhollow::core
