#include "core_logic/camera_handler.hpp"

#include <utility>

namespace tavelune {

CameraHandler::CameraHandler(int index, int width, int height, bool mirror, std::string aspect)
    : index_(index), width_(width), height_(height), mirror_(mirror), aspect_(std::move(aspect)) {}

void CameraHandler::stop() { running_ = false; }

}  // namespace tavelune
