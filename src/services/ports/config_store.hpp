#pragma once
#include "core_logic/record.hpp"

namespace tavelune {

// The kiosk's configuration (config.json) as a service sees it: read as a
// whole, the pairing in it changed only through these operations, each
// stored at once.
class ConfigStore {
 public:
  virtual ~ConfigStore() = default;
  virtual const Record& config() const = 0;
  // Keeps the pairing's keys ("device_id", "device_token", "device_name",
  // "location") and stores the record, with what the operator tool changed.
  virtual void set_pairing(const Record& pairing) = 0;
  // Forgets the device's id, token and name and stores the record.
  virtual void clear_pairing() = 0;
};

}  // namespace tavelune
