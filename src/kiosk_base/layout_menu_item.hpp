#pragma once
#include <string>

namespace tavelune {

// One entry of the layout menu: title, price, whether it is on offer, key, icon.
struct LayoutMenuItem {
  std::string title;
  int price;
  bool active;
  std::string key;
  std::string icon;
};

}  // namespace tavelune
