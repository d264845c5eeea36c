#include <algorithm>
#include <cmath>

#include "Platform/Views/Text.h"

namespace tarnhollow::platform::views {

namespace {

std::size_t codepoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

TextMetrics FixedAdvanceMeasurer::measure(const TextRequest& request) {
    // One font for the whole text: the largest run's.
    double size = 0;
    double tracking = 0;
    std::string text;
    for (const auto& run : request.runs) {
        size = std::max(size, run.font ? run.font->size : 13.0);
        tracking = run.tracking;
        text += run.text;
    }
    if (size <= 0) size = 13;
    double advance = size * 0.5 + tracking;
    double lineHeight = size * 1.2 + request.lineSpacing;

    // Words split at spaces and line breaks; wrap to the width.
    std::vector<double> lines;
    double line = 0;
    bool lineHasWord = false;
    std::size_t start = 0;
    auto flush = [&] {
        lines.push_back(line);
        line = 0;
        lineHasWord = false;
    };
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        double word = static_cast<double>(codepoints(text.substr(start, end - start))) * advance;
        double withSpace = lineHasWord ? line + advance + word : word;
        if (request.width && lineHasWord && withSpace > *request.width + 1e-9) {
            flush();
            withSpace = word;
        }
        line = withSpace;
        lineHasWord = true;
        if (end < text.size() && text[end] == '\n') flush();
        start = end + 1;
    }
    if (lineHasWord || lines.empty()) lines.push_back(line);
    if (request.lineLimit && static_cast<int>(lines.size()) > *request.lineLimit)
        lines.resize(static_cast<std::size_t>(*request.lineLimit));

    TextMetrics m;
    m.lines = static_cast<int>(lines.size());
    double width = *std::max_element(lines.begin(), lines.end());
    if (request.width) width = std::min(width, *request.width);
    m.size = {width, lineHeight * m.lines - request.lineSpacing};
    m.firstBaseline = size * 0.95;
    m.lastBaseline = lineHeight * (m.lines - 1) + size * 0.95;
    return m;
}

std::shared_ptr<TextMeasurer>& defaultTextMeasurer() {
    static std::shared_ptr<TextMeasurer> measurer = std::make_shared<FixedAdvanceMeasurer>();
    return measurer;
}

}  // namespace tarnhollow::platform::views
