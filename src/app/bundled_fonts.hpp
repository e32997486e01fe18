#pragma once

namespace tavelune {

// Makes the fonts that setup fetched (the designed typeface) known to Qt
// before any screen picks its family. Missing files leave the installed
// families as they are; the theme then falls back on its own.
void register_bundled_fonts();

}  // namespace tavelune
