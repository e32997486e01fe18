#pragma once
#include <QObject>
#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core_logic/record.hpp"
#include "ui_screens/editor/filter_items.hpp"

class QTimer;

namespace tavelune {

class KioskHost;

// The filter editor without its drawing: the filter list, the chosen filter
// and strength in the session, the reduced photos and filter samples, the
// strip preview, and the hand-over to finalisation with its progress, failure
// and retry. The page draws from this state and is told what changed through
// `View`. GUI thread only.
class EditorFlow : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* CONFIRM_TEXT = "LANJUT KE CETAK \u2794";
  static constexpr const char* RETRY_TEXT = "COBA LAGI \u2794";
  static constexpr int PREVIEW_W = 520;
  static constexpr int SAMPLE_SIZE = 120;
  static constexpr int REFRESH_MS = 120;

  struct View {
    std::function<void()> selection_changed;      // the chosen filter (icons, labels)
    std::function<void(bool)> intensity_changed;   // argument: the change came from a drag
    std::function<void()> preview_changed;         // a newly composed preview is ready
    std::function<void()> confirm_changed;         // button text or busy state
    std::function<void()> progress_changed;
  };

  // `accent` gives the page's accent colour.
  EditorFlow(KioskHost& host, std::function<std::string()> accent, QObject* parent);
  void set_view(View view) { view_ = std::move(view); }

  void load_filters();
  void on_show();
  void on_hide();
  void on_timer_expired();
  // A filter index; out-of-range or unknown selections are ignored.
  void on_filter_selected(int index);
  void on_filter_selected(const std::string& name);
  void on_filter_selected(const Record& selection);   // a name, an index or an object with `name`
  void on_slider_move(int value, bool from_drag);
  // A slider position 0..1, as the glass slider reports it.
  void on_slider_drag(double fraction);
  void confirm();

  // The preview box of the latest drawing (each side at least 60).
  void set_preview_box(int w, int h);
  // The strip preview for the current choice fitted into the preview box;
  // empty when composition fails. Recomposed only when something it shows changed.
  cv::Mat compose_preview();
  // Composes now for the pending refresh and tells the view.
  void refresh_preview();
  Record filter_arg() const { return editor::filter_arg(items_, current_); }

  const std::vector<editor::FilterItem>& items() const { return items_; }
  const std::string& current() const { return current_; }
  std::optional<int> current_index() const { return editor::index_of(items_, current_); }
  int intensity() const { return intensity_; }
  bool busy() const { return busy_; }
  bool refresh_pending() const;
  const std::string& confirm_text() const { return confirm_text_; }
  const std::string& progress_text() const { return progress_text_; }
  const std::string& progress_colour() const { return progress_colour_; }
  const std::vector<cv::Mat>& samples() const { return samples_; }   // per filter; empty Mat: none
  int sample_version() const { return sample_version_; }
  const std::vector<cv::Mat>& reduced_photos() const { return photos_; }
  int compositions() const { return compositions_; }   // strip previews composed so far
  bool has_photos() const;

 private:
  void prepare_previews();
  void set_progress(const std::string& text, const std::string& colour);
  void write_choice();
  int window_count() const;
  std::string session_code() const;

  KioskHost& host_;
  std::function<std::string()> accent_;
  View view_;
  std::vector<editor::FilterItem> items_;
  std::string current_ = "None";
  int intensity_ = 100;
  bool busy_ = false;
  std::string confirm_text_ = CONFIRM_TEXT;
  std::string progress_text_, progress_colour_;
  std::vector<cv::Mat> samples_;
  int sample_version_ = 0;
  std::vector<cv::Mat> photos_;
  int box_w_ = 200, box_h_ = 150;
  QTimer* refresh_timer_;
  // Finalisation answers apply only to the visit that asked.
  int visit_ = 0;
  // The last composed preview and what it showed.
  std::string preview_key_;
  cv::Mat preview_;
  int compositions_ = 0;
};

}  // namespace tavelune
