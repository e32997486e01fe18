#pragma once
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "core_logic/record.hpp"

namespace tavelune {

// A session taken up from disk prints nothing until the server confirms its
// payment; this is what the customer is told meanwhile.
inline constexpr const char* RESUME_WAIT_TEXT = "Menunggu konfirmasi server\u2026";

// The customer session as the services that work for it see it. Work started
// for a session applies its result only while that session runs: the serial
// tells sessions apart even when two share a code.
class SessionAccess {
 public:
  virtual ~SessionAccess() = default;

  virtual bool has_session() const = 0;
  virtual const Record& record() const = 0;   // null: no session
  // Changes the record through the session record's operations (src/core_logic/session).
  virtual void update_record(const std::function<void(Record&)>& change) = 0;
  virtual unsigned long serial() const = 0;
  bool is_current(unsigned long session_serial) const { return has_session() && serial() == session_serial; }
  virtual const std::vector<cv::Mat>& photos() const = 0;
  virtual int shots() const = 0;
  virtual void set_composed(const cv::Mat& strip) = 0;
  // Keeps a paid session on disk when it changed since last kept.
  virtual void remember_paid() = 0;
  // A session taken up from disk whose payment the server has not confirmed.
  virtual bool awaiting_payment_confirmation() const = 0;
  // The session changed behind the shown screen: it is drawn again.
  virtual void show_changes() = 0;
  // Drops the session without a report (it never counted as far as the server knows).
  virtual void clear() = 0;
};

}  // namespace tavelune
