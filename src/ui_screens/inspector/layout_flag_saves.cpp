/*
 * Sends a flag's value at once when nothing is on its way for it, and otherwise parks the value
 * until the answer arrives. Each answer goes through one shared step that either sends the parked
 * value or lets the result be shown.
 */
#include "ui_screens/inspector/layout_flag_saves.hpp"

#include <QWidget>

#include "core_logic/api/api_client.hpp"
#include "kiosk_base/run_async.hpp"
#include "ui_screens/inspector/section_context.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {

LayoutFlagSaves::LayoutFlagSaves(QWidget* owner, SectionContext& ctx) : owner_(owner), ctx_(ctx) {}

void LayoutFlagSaves::save(std::shared_ptr<ApiClient> api, const std::string& flag, int status) {
  if (state_->sending.count(flag)) {
    state_->waiting[flag] = status;
    return;
  }
  send(owner_, &ctx_, state_, std::move(api), flag, status);
}

void LayoutFlagSaves::send(QWidget* owner, SectionContext* ctx, std::shared_ptr<State> state,
                           std::shared_ptr<ApiClient> api, const std::string& flag, int status) {
  state->sending.insert(flag);
  // The flag's next value, when the operator flipped it meanwhile; the
  // answer to this one is then old news and not shown.
  auto next = [owner, ctx, state, api, flag](bool saved_as, int status_sent) -> bool {
    state->sending.erase(flag);
    auto it = state->waiting.find(flag);
    if (it == state->waiting.end()) return false;
    const int wanted = it->second;
    state->waiting.erase(it);
    // With 1 on its way, flipping to 0 and back parks 1: after a success nothing more is sent,
    // after a failure 1 is sent again.
    if (saved_as && wanted == status_sent) return false;
    send(owner, ctx, state, api, flag, wanted);
    return true;
  };
  run_async(
      owner, [api, flag, status] { return api->update_layout(flag, status); },
      [ctx, flag, status, next](Record) {
        if (next(true, status)) return;
        ctx->set_status("✓ Tersimpan ke server: " + flag + " = " + std::to_string(status), theme::SUCCESS);
      },
      [ctx, status, next](const ApiError& error, bool) {
        if (next(false, status)) return;
        ctx->set_status("Gagal simpan: " + error.message(), theme::ACCENT);
      });
}

}  // namespace tavelune::inspector
