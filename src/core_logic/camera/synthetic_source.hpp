#pragma once
#include <optional>
#include <string>

#include "core_logic/camera/frame_source.hpp"

namespace tavelune::camera {

// A camera without hardware, for demos and tests. It behaves like one device
// at index 0 that accepts any size up to 3840 x 2160.
struct SyntheticSpec {
  std::string video_file;   // empty: the drawn test scene
  int fps = 30;
  int stop_after = -1;      // frames delivered before every read fails; -1: never
};

// TAVELUNE_CAMERA: "synthetic", "synthetic:stop-after=N", or the path of a
// video file played in a loop. Nothing when unset or empty.
std::optional<SyntheticSpec> synthetic_spec_from_environment();
std::optional<SyntheticSpec> parse_synthetic_spec(const std::string& text);

SourceFactory synthetic_factory(SyntheticSpec spec);
// The synthetic factory when the environment asks for it, else an empty function.
SourceFactory synthetic_factory_from_environment();

}  // namespace tavelune::camera
