#pragma once
#include <QObject>
#include <filesystem>
#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core_logic/record.hpp"
#include "ui_screens/frames/frame_option.hpp"

class QTimer;

namespace tavelune {

class KioskHost;

// What the frame screen decides, without drawing: the design cards of the
// session, the chosen one and its frame keys in the session, paging, the print
// preview composed on a worker, card thumbnails decoded on workers, and the
// start button that waits for the chosen template. The page draws from this
// state and is told what changed through `View`. GUI thread only; worker
// results that are no longer current are dropped here.
class FramesFlow : public QObject {
  Q_OBJECT
 public:
  static constexpr int RERENDER_MS = 180;
  static constexpr int RECHECK_MS = 300;
  static constexpr int MAX_RECHECKS = 20;
  static constexpr int THUMB_FETCH_SECONDS = 6;

  struct View {
    std::function<void(int)> card_changed;              // card i looks different (thumbnail, failure)
    std::function<void(int, int)> selection_moved;      // from card (or −1) to card
    std::function<void()> preview_changed;              // preview image or status text
    std::function<void()> confirm_changed;              // the start button waits or not
  };

  struct Items {
    std::string layout_key;
    std::string title;
    std::vector<Record> items;
  };

  FramesFlow(KioskHost& host, QObject* parent);
  void set_view(View view) { view_ = std::move(view); }

  // The design items of the session (or, without one, what an operator
  // editing the screen should see), with the layout key and title.
  Items _session_items() const;
  // Rebuilds the cards from the session and chooses the first one.
  void build_options();
  void on_card_selected(int index, bool redraw);
  // Photos the card's design takes, 1..8.
  int card_shots(int index) const;
  void confirm();
  // A new visit of the screen: nothing waits any more.
  void on_show();
  // The preview box of the latest drawing; a changed box re-renders, debounced.
  void set_preview_box(cv::Size box);
  // Moves the page by `delta`; false (and nothing changes) beyond the ends.
  bool flip_page(int delta);

  const std::vector<frames::FrameOption>& cards() const { return cards_; }
  int selected() const { return selected_; }
  const std::string& layout_key() const { return layout_key_; }
  const std::string& layout_title() const { return layout_title_; }
  const std::string& badge() const { return badge_; }
  int page() const { return page_; }
  int page_count() const;
  const cv::Mat& preview_image() const { return preview_image_; }
  const std::string& preview_status() const { return preview_status_; }
  std::optional<cv::Size> requested_size() const { return requested_size_; }
  int preview_seq() const { return preview_seq_; }
  bool waiting() const { return waiting_; }
  // The cached thumbnail of a card, if any.
  std::optional<cv::Mat> thumbnail(int index) const;

 private:
  void load_thumbnail(int index);
  void decode_thumbnail_file(int build, const std::string& url, const std::filesystem::path& path);
  void fetch_thumbnail(int build, const std::string& url);
  void deliver_thumbnail(int build, const std::string& url, bool ok);
  void _template_ready(const std::string& url, const std::optional<std::filesystem::path>& path);
  void _render_preview(const std::optional<std::filesystem::path>& tpl, const std::optional<std::string>& colour);
  void _show_preview_text(const std::string& text);
  void rerender();
  void confirm_step(bool recheck);
  std::optional<std::filesystem::path> template_file_of(const frames::FrameOption& card) const;
  std::optional<std::filesystem::path> cached_template(const std::string& url) const;
  std::string session_code() const;

  KioskHost& host_;
  View view_;
  std::vector<frames::FrameOption> cards_;
  int selected_ = -1;
  std::string layout_key_, layout_title_, badge_;
  int page_ = 0;
  int build_ = 0;          // card list generation: thumbnails for older lists are dropped
  int preview_seq_ = 0;
  cv::Mat preview_image_;
  std::string preview_status_;
  std::optional<cv::Size> requested_size_;
  cv::Size preview_box_{400, 400};
  QTimer* rerender_timer_;
  bool waiting_ = false;
  int rechecks_ = 0;
  int visit_ = 0;          // re-checks of an earlier visit stop
};

}  // namespace tavelune
