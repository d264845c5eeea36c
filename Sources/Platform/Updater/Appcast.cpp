/*
 * Turns an update feed into a list of items and picks the one to offer. parseAppcast() walks rss,
 * channel and item by local name and copies what it finds into AppcastItem values, which outlive
 * the XML document. bestItem() then ranks them with compareVersions(), which splits versions at
 * the dots. Broken XML or a missing channel fails the whole feed, while an unusable item is
 * skipped and the rest still count.
 */
#include "Platform/Updater/Appcast.h"

#include <charconv>
#include <cstring>

#include <pugixml.hpp>

namespace tarnhollow::platform::updater {

namespace {

// "x:version" and "version" both give "version". The view points into `name` and must not outlive
// it.
std::string_view localName(const char* name) {
    std::string_view view(name);
    std::size_t colon = view.rfind(':');
    return colon == std::string_view::npos ? view : view.substr(colon + 1);
}

// The first match in document order, or an empty node. An empty node has no children, so lookups
// can be nested without a check between them.
pugi::xml_node child(pugi::xml_node node, std::string_view name) {
    for (pugi::xml_node each : node.children()) {
        if (localName(each.name()) == name) return each;
    }
    return {};
}

pugi::xml_attribute attribute(pugi::xml_node node, std::string_view name) {
    for (pugi::xml_attribute each : node.attributes()) {
        if (localName(each.name()) == name) return each;
    }
    return {};
}

// An absent element gives nothing, one without text an empty string. child_value() takes the first
// text or CDATA child, not text deeper down.
std::optional<std::string> text(pugi::xml_node node) {
    if (!node) return std::nullopt;
    return std::string(node.child_value());
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty version gives one empty part.
std::vector<std::string_view> parts(std::string_view version) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= version.size()) {
        std::size_t dot = version.find('.', start);
        if (dot == std::string_view::npos) dot = version.size();
        out.push_back(version.substr(start, dot - start));
        start = dot + 1;
    }
    return out;
}

// The whole part must be digits that fit 64 bits: "12b" stops before its end and gives nothing, as
// does a number too large.
std::optional<std::uint64_t> number(std::string_view part) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size() || part.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::expected<std::vector<AppcastItem>, Error> parseAppcast(std::string_view xml) {
    pugi::xml_document document;
    // No entity expansion beyond the predefined five, no external entities:
    // pugixml never fetches or expands a DTD.
    auto result = document.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_doctype);
    if (!result) return std::unexpected(Error::updater(Error::appcastParse, "The update feed is not readable XML."));
    pugi::xml_node channel = child(child(document, "rss"), "channel");
    if (!channel) return std::unexpected(Error::updater(Error::appcastParse, "The update feed has no channel."));

    std::vector<AppcastItem> items;
    for (pugi::xml_node node : channel.children()) {
        if (localName(node.name()) != "item") continue;
        AppcastItem item;
        pugi::xml_node enclosure = child(node, "enclosure");
        item.version = text(child(node, "version")).value_or("");
        // An absent attribute has an empty value, so the next line catches an item with no version
        // in either place.
        if (item.version.empty() && enclosure) item.version = attribute(enclosure, "version").value();
        if (item.version.empty()) continue;
        item.displayVersion = text(child(node, "shortVersionString")).value_or("");
        if (item.displayVersion.empty() && enclosure) {
            item.displayVersion = attribute(enclosure, "shortVersionString").value();
        }
        if (item.displayVersion.empty()) item.displayVersion = item.version;
        item.description = text(child(node, "description"));
        item.infoURL = text(child(node, "link"));
        item.critical = static_cast<bool>(child(node, "criticalUpdate"));
        item.informationOnly = static_cast<bool>(child(node, "informationalUpdate"));
        if (enclosure) {
            item.archiveURL = attribute(enclosure, "url").value();
            // A length that is not a plain number leaves the field unset; the item itself stays.
            if (auto length = number(attribute(enclosure, "length").value())) item.length = *length;
            if (auto signature = attribute(enclosure, "edSignature")) item.edSignature = signature.value();
        }
        if (item.archiveURL.empty() && !item.informationOnly) continue;
        items.push_back(std::move(item));
    }
    return items;
}

int compareVersions(std::string_view a, std::string_view b) {
    auto left = parts(a);
    auto right = parts(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        // The shorter version is filled up with "0": "1.2" equals "1.2.0" and comes before
        // "1.2.1".
        std::string_view x = i < left.size() ? left[i] : "0";
        std::string_view y = i < right.size() ? right[i] : "0";
        auto nx = number(x);
        auto ny = number(y);
        // When either part is not a number, both compare as text: "10b" sorts before "2", because
        // '1' comes before '2'.
        if (nx && ny) {
            if (*nx != *ny) return *nx < *ny ? -1 : 1;
        } else if (int order = x.compare(y); order != 0) {
            return order < 0 ? -1 : 1;
        }
    }
    return 0;
}

std::optional<AppcastItem> bestItem(const std::vector<AppcastItem>& items, std::string_view current) {
    // Points into `items`; the winner is copied on return. Among equal versions the earlier item
    // stays, since a later one must be strictly newer.
    const AppcastItem* best = nullptr;
    for (const AppcastItem& item : items) {
        if (compareVersions(item.version, current) <= 0) continue;
        if (!best || compareVersions(item.version, best->version) > 0) best = &item;
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace tarnhollow::platform::updater
