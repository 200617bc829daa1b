// Instants read back from the text the records carry.

#include "commun/instants.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

// Round trip both ways: writing an instant as text and reading it back must give the same
// milliseconds, and malformed text must be refused.
TEST(Instants, UnInstantReluEstCeluiQuiAEteEcrit) {
  // The values include zero, a negative instant one millisecond short of a whole day before zero,
  // and ones carrying a millisecond part.
  for (const std::int64_t ms : {std::int64_t{0}, std::int64_t{951'782'400'000}, std::int64_t{1'797'163'200'123},
                                std::int64_t{-86'400'001}, std::int64_t{4'102'444'799'999}}) {
    EXPECT_EQ(msDepuisIso(isoDepuisMs(ms)), ms) << isoDepuisMs(ms);
  }
  EXPECT_EQ(msDepuisIso("2026-12-13T12:00:00Z"), 1'797'163'200'000);
  for (const char* invalide :
       {"", "2026-12-13", "2026-12-13T12:00:00.000", "2026-13-01T00:00:00Z", "2026-12-13T24:00:00Z",
        "2026-12-13T12:00:00,000Z", "2026-1a-13T12:00:00Z", "+026-12-13T10:15:00Z"}) {
    // An empty optional means refusal.
    EXPECT_FALSE(msDepuisIso(invalide)) << invalide;
  }
}

}  // namespace
}  // namespace tavrin
