// Small movies, each built to show one way a movie once made the engine hang, eat all its memory or crash. The
// tests check what the engine makes of each, and run every swfprobe command on each within limits of time and
// memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/movie_builder.h"

namespace testing_support {

struct HostileMovie {
  std::string name;
  Bytes bytes;  // the SWF file
};

// The movies built here, then the inputs the fuzz targets found (tests/support/found/NAME.swf, named found_NAME).
const std::vector<HostileMovie>& HostileMovies();
// The movie of that name; throws std::out_of_range when there is none.
const Bytes& HostileMovieBytes(std::string_view name);

// A movie whose first frame runs these actions (a DoAction tag).
Bytes ActionMovie(const Bytes& actions);
// A movie with this ABC block (a DoABC tag).
Bytes AbcMovie(const Bytes& abc);

}  // namespace testing_support
