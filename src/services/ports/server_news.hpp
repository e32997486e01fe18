#pragma once
#include "core_logic/record.hpp"

namespace tavelune {

// What a heartbeat reply brings for the rest of the kiosk.
class ServerNews {
 public:
  virtual ~ServerNews() = default;
  // Prices, layouts, stock and the like (never empty).
  virtual void device_settings(const Record& settings) = 0;
  virtual void payment_settings(const Record& payment) = 0;
  virtual void content(const Record& content) = 0;
};

}  // namespace tavelune
