#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cantabel::fuzz
{

/** Restores the bytes as a saved state into a processor with non-default settings and checks
    that either nothing changed or the result is consistent and survives its own save and
    restore. Returns what went wrong, or an empty string. */
std::string checkStateBlock (const std::uint8_t* data, std::size_t size);

/** Turns the bytes into text by the framework's byte-to-text rule (as a loaded file is), parses
    it as a lyric text both ways and checks the two results against each other. Returns what
    went wrong, or an empty string. */
std::string checkLyricText (const std::uint8_t* data, std::size_t size);

} // namespace cantabel::fuzz
