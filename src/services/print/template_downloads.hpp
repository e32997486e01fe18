#pragma once
#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavelune {

class ServerLink;

// Template and theme pictures kept in cache/templates/: each is fetched at
// most once at a time, everyone who asked meanwhile hears the one answer.
class TemplateDownloads : public QObject {
  Q_OBJECT
 public:
  using Done = std::function<void(std::optional<std::filesystem::path>)>;
  explicit TemplateDownloads(ServerLink& server, QObject* parent = nullptr);

  std::optional<std::filesystem::path> cache_path(const std::string& url) const;
  // The cached file of `url`, fetched first when missing; nullopt when it
  // cannot be had.
  void ensure(const std::string& url, Done on_done);
  bool running(const std::string& url) const { return jobs_.count(url) > 0; }
  bool idle() const { return jobs_.empty(); }

 private:
  ServerLink& server_;
  std::map<std::string, std::vector<Done>> jobs_;
};

}  // namespace tavelune
