#pragma once
#include <string>

namespace tavelune {

class PhotoBoothApp;

// Named states a screenshot can show beyond a screen's first drawing:
// FramesPage "template" (seven demo designs from the template cache) and
// "colour" (the plain colour cards); CapturePage "countdown" (the synthetic
// camera, a number on screen) and "complete" (a demo template filled with
// three synthetic photos); PaymentPage "qris", "qris-failed", "voucher" and
// "paid" (each view with a bill of the session's price, the server never
// asked). An empty state is the first drawing.
bool is_screenshot_state(const std::string& page, const std::string& state);

// Before the screen is shown: content, cached templates, camera.
void prepare_screenshot_state(PhotoBoothApp& app, const std::string& page, const std::string& state);

// After it is shown: drives the screen into the state; false when it could
// not be reached in time (no camera picture, for example).
bool reach_screenshot_state(PhotoBoothApp& app, const std::string& page, const std::string& state);

}  // namespace tavelune
