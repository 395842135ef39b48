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

/** Turns the bytes into text as Load LRC does (the framework's stream reading), parses it as a
    lyric text both ways and checks the two results against each other. Returns what went
    wrong, or an empty string. */
std::string checkLyricText (const std::uint8_t* data, std::size_t size);

/** Builds the song payload from the bytes: the first byte picks the options, the rest holds the
    font family, the two colours and the lyric text, separated by zero bytes and each turned
    into text as Load LRC does. Checks that the payload is valid UTF-8 on one line and JSON that
    a strict parser accepts. Returns what went wrong, or an empty string. */
std::string checkSongPayload (const std::uint8_t* data, std::size_t size);

} // namespace cantabel::fuzz
