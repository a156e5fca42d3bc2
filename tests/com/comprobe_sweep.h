// The set-up shared by the corpus sweeps that run comprobe as a client process: a registry of their own with the
// engine registered in it, and the children's sanitizer options.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/platform/com/test_support.h"
#include "tests/support/movie_builder.h"

// A sweep's shard number is its parameter.
class ComprobeSweep : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(comrt_test::RunRegsvr({TARNWICK_LIBRARY}), 0);
    // Under the sanitizers a sweep starts comprobe hundreds of times; the leak check at each exit stops every
    // thread with a tracer that has itself crashed on a loaded machine. Leaks of comprobe runs are checked by the
    // main-object tests, which run it a few times; here the children check memory errors only.
    if (const char* options = std::getenv("ASAN_OPTIONS")) {
      setenv("ASAN_OPTIONS", (std::string(options) + ":detect_leaks=0").c_str(), 1);
    }
  }
  comrt_test::ScratchRegistry m_registry;
};

// What differs between the tree comprobe wrote and the one written in-process or by swfprobe; empty when nothing does.
inline std::string TreeDifference(const std::map<std::string, testing_support::Bytes>& client,
                                  const std::map<std::string, testing_support::Bytes>& other) {
  for (const auto& [name, bytes] : client) {
    const auto found = other.find(name);
    if (found == other.end()) return name + " is written by comprobe only";
    if (found->second != bytes) return name + " differs";
  }
  for (const auto& [name, bytes] : other) {
    if (!client.count(name)) return name + " is not written by comprobe";
  }
  return "";
}
