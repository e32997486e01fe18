#pragma once
#include <string>

#include "core_logic/record.hpp"

namespace tavelune {

class InspectorHost;

// What a section of the inspector (camera, printer, page controls) uses of
// the panel around it: the one status line, the configuration saver and the
// panel's width. The panel implements it; section tests stand in their own.
class SectionContext {
 public:
  virtual ~SectionContext() = default;
  virtual InspectorHost& host() = 0;
  // Sets one configuration key, saves the file and drops the hardware cache;
  // unless `diam`, the status line reads "✓ Disimpan: {kunci} → {nilai}".
  virtual void simpan_cfg(const std::string& kunci, const Record& nilai, bool diam = false) = 0;
  // The footer's status line, in a colour of the theme ("#rrggbb").
  virtual void set_status(const std::string& text, const std::string& colour) = 0;
  // Paints pending drawing, so a progress text shows before blocking work.
  virtual void flush_drawing() = 0;
  // A value of the edited screen was written: the panel's line about it
  // ("mengikuti tema admin" or "disesuaikan lokal") may have to change.
  virtual void page_adjusted() {}
  virtual int panel_width() const = 0;
};

}  // namespace tavelune
