#pragma once
//! Instants as the records carry them: ISO 8601 in UTC with milliseconds and a trailing "Z".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

//! "2026-12-13T09:54:31.123Z" for a number of milliseconds since 1970-01-01 UTC.
std::string isoDepuisMs(std::int64_t ms);

//! The milliseconds of "YYYY-MM-DDTHH:MM:SS[.mmm]Z"; nullopt for any other text.
std::optional<std::int64_t> msDepuisIso(std::string_view iso);

}  // namespace tavrin
