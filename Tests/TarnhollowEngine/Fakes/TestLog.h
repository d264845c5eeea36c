#pragma once
// The engine log of a test process. Every engine test executable writes its
// log to a private file of its own (set up before main runs); tests read it
// back after flushLog() to see which lines were written.

#include <cstddef>
#include <string>
#include <vector>

namespace tarnhollow::engine::testing {

// Flushes the log, then answers every line of the log file that contains
// `needle`, in order.
std::vector<std::string> logLinesContaining(const std::string& needle);

// How many log lines end with `text` (a line's end is the message itself).
std::size_t logLinesEndingWith(const std::string& text);

// A text unique to this call, to mark the lines of one test.
std::string uniqueMarker(const std::string& stem);

}  // namespace tarnhollow::engine::testing
