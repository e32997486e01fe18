#pragma once
#include <map>
#include <string>
#include <vector>

#include "kiosk_base/layout_menu_item.hpp"

namespace tavelune {

// What the kiosk offers a customer: the prices, layouts and photo counts the
// server set.
class Offer {
 public:
  virtual ~Offer() = default;
  virtual int harga_sesi() const = 0;
  virtual int harga_print() const = 0;
  virtual std::vector<LayoutMenuItem> active_layouts() const = 0;
  virtual const std::map<std::string, int>& layout_shots() const = 0;
};

}  // namespace tavelune
