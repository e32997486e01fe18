#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

class QWidget;

namespace tavelune {

class ApiClient;
class SectionContext;

namespace inspector {

// Saves the layout switches on the server one request per flag at a time.
// A flip while the flag's request is on its way waits for it, and only the
// latest waiting value goes: answers can no longer overtake each other, so
// the server (and the flags its next heartbeat brings back) ends as the
// switch shows. Answers reach the status line while `owner` exists.
class LayoutFlagSaves {
 public:
  LayoutFlagSaves(QWidget* owner, SectionContext& ctx);
  void save(std::shared_ptr<ApiClient> api, const std::string& flag, int status);

 private:
  struct State {
    std::set<std::string> sending;
    std::map<std::string, int> waiting;
  };
  static void send(QWidget* owner, SectionContext* ctx, std::shared_ptr<State> state, std::shared_ptr<ApiClient> api,
                   const std::string& flag, int status);

  QWidget* owner_;
  SectionContext& ctx_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace inspector
}  // namespace tavelune
