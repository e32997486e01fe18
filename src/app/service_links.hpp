#pragma once
#include "services/ports/server_news.hpp"

namespace tavelune {

class PhotoBoothApp;

// What a heartbeat reply brings, handed to the content store and redrawn
// where a screen shows it.
class AppServerNews final : public ServerNews {
 public:
  explicit AppServerNews(PhotoBoothApp& app) : app_(app) {}
  void device_settings(const Record& settings) override;
  void payment_settings(const Record& payment) override;
  void content(const Record& content) override;

 private:
  PhotoBoothApp& app_;
};

}  // namespace tavelune
