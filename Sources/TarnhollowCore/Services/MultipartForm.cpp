/*
 * Builds the form as one growing byte buffer. An accepted part is written out in full (boundary
 * line, headers, blank line, content, line end), and `body` finishes a copy of the buffer. The
 * boundary never changes after construction, so the content type and every part line agree on it.
 * Both ways of adding test their texts before the first byte is appended, which is what keeps a
 * refusal from leaving half a part behind.
 */
#include "TarnhollowCore/Services/MultipartForm.h"

#include "Platform/Foundation/UUID.h"

namespace tarnhollow::core {

namespace {

constexpr std::string_view crlf = "\r\n";

bool isSafeHeaderText(std::string_view text) { return text.find_first_of("\r\n\"") == std::string_view::npos; }

}  // namespace

MultipartForm::MultipartForm() : boundary_("Tarnhollow-" + platform::foundation::UUID::random().uuidString()) {}

std::string MultipartForm::contentType() const { return "multipart/form-data; boundary=" + boundary_; }

void MultipartForm::append(std::string_view text) { parts_.insert(parts_.end(), text.begin(), text.end()); }

void MultipartForm::append(const Bytes& bytes) { parts_.insert(parts_.end(), bytes.begin(), bytes.end()); }

std::expected<void, MultipartForm::Refusal> MultipartForm::add(std::string_view name, std::string_view value) {
    if (!isSafeHeaderText(name)) return std::unexpected(Refusal::name);
    // With boundary "B", adding "a" with value "1" writes the lines `--B`, `Content-Disposition:
    // form-data; name="a"`, an empty one and `1`, each ended by CRLF. The empty line separates
    // headers from content.
    std::string part = "--" + boundary_ + std::string(crlf);
    part += "Content-Disposition: form-data; name=\"" + std::string(name) + "\"" + std::string(crlf);
    part += crlf;
    part += value;
    part += crlf;
    append(part);
    return {};
}

std::expected<void, MultipartForm::Refusal> MultipartForm::addFile(std::string_view name, std::string_view filename,
                                                                   std::string_view type, const Bytes& data) {
    if (!isSafeHeaderText(name)) return std::unexpected(Refusal::name);
    if (!isSafeHeaderText(filename)) return std::unexpected(Refusal::filename);
    if (!isSafeHeaderText(type)) return std::unexpected(Refusal::type);
    std::string header = "--" + boundary_ + std::string(crlf);
    header += "Content-Disposition: form-data; name=\"" + std::string(name) + "\"; filename=\"" +
              std::string(filename) + "\"" + std::string(crlf);
    header += "Content-Type: " + std::string(type) + std::string(crlf);
    header += crlf;
    append(header);
    append(data);
    // This line end belongs to the framing, not to the file: it puts the next boundary on a line
    // of its own, even when the data is empty or already ends in a line break.
    append(crlf);
    return {};
}

MultipartForm::Bytes MultipartForm::body() const {
    Bytes result = parts_;
    // The two trailing hyphens mark the end of the form. They go into the copy only, since parts
    // added after a stored closing line would fall outside the form.
    std::string closing = "--" + boundary_ + "--" + std::string(crlf);
    result.insert(result.end(), closing.begin(), closing.end());
    return result;
}

}  // namespace tarnhollow::core
