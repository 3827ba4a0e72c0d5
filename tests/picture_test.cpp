// The picture after 0, 1, 7, 50 and 500 ticks against the reference files in
// tests/pictures (checked once by eye and by the window tests' picture
// rule), byte for byte: a fault in the hands, the tick or the raster canvas
// changes them, on any CPU the core is built for.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "headless_run.h"
#include "toolkit/ppm.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class ReferencePicture : public testing::TestWithParam<long> {};

TEST_P(ReferencePicture, IsWhatTheTicksDraw) {
  const long ticks = GetParam();
  const std::string reference = std::string(STRELKA_PICTURES) + "/after_" + std::to_string(ticks) + ".ppm";
  const std::string drawn = testing::TempDir() + "strelka_after_" + std::to_string(ticks) + ".ppm";
  {
    THeadlessRun run;
    run.Tick(ticks);
    WritePpm(run.Canvas, drawn);
  }
  const std::string expected = Bytes(reference);
  ASSERT_FALSE(expected.empty()) << "no reference picture " << reference;
  EXPECT_TRUE(Bytes(drawn) == expected) << "the picture after " << ticks << " ticks differs from " << reference
                                        << "; it is kept as " << drawn;
  if (Bytes(drawn) == expected) std::remove(drawn.c_str());
}

INSTANTIATE_TEST_SUITE_P(Ticks, ReferencePicture, testing::Values(0L, 1L, 7L, 50L, 500L));

}  // namespace
