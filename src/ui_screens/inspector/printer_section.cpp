/*
 * Runs the printer section of the inspector: it shows the choices, saves each one to the config
 * and sends the device queries to workers. The printer list is asked for first; its answer starts
 * the questions for papers and media, and their answers select the saved choices in the menus. All
 * questions go through `ask`, which drops outdated answers, and end in `answered`, which settles
 * the status line and the buttons. An action asked for while the menus are loading waits in
 * `after_loading_` and runs once they are done.
 */
#include "ui_screens/inspector/printer_section.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <type_traits>
#include <utility>

#include "core_logic/printer/print_trouble.hpp"
#include "core_logic/printer/timed_backend.hpp"
#include "kiosk_base/run_async.hpp"
#include "ui_screens/inspector/choice_controls.hpp"
#include "ui_screens/inspector/inspector_host.hpp"
#include "ui_screens/inspector/note_label.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/inspector/printer_state_card.hpp"
#include "ui_screens/inspector/section_context.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {

using namespace inspector;

namespace {

// The position is also the id of the radio button: 0 for "pas", 1 for "isi". `chosen_fit` and
// `pilih_muat` count on the same numbers.
const std::vector<std::string> MUAT{"pas", "isi"};

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The first entry stands for the default, so label i ends up at menu index i + 1. Enabling the
// menu ends an earlier `hold`.
void replace_entries(QComboBox* menu, const std::string& first, const std::vector<std::string>& labels) {
  menu->clear();
  menu->addItem(qs(first));
  for (const auto& label : labels) menu->addItem(qs(label));
  menu->setEnabled(true);
}

// A menu that offers nothing to choose for now, saying why.
void hold(QComboBox* menu, const std::string& why) {
  menu->clear();
  menu->addItem(qs(why));
  // In Qt an explicit disable sets WA_ForceDisabled, while being disabled through a parent does
  // not. `held` relies on that difference.
  menu->setEnabled(false);
}

// Held by the section itself, whatever the panel around it does.
bool held(const QComboBox* menu) { return menu->testAttribute(Qt::WA_ForceDisabled); }

// The printer list as the spooler gave it; not `answered` when it kept
// silent (an empty list is a real answer: no printer installed).
struct PrinterList {
  bool answered = true;
  std::vector<std::string> printers;
  std::optional<std::string> default_name;
};

// Two entries may read the same (a driver naming two sizes alike): the entry
// the operator picked already shows the label and stays chosen.
void select(QComboBox* menu, const std::string& label) {
  if (menu->currentText() == qs(label)) return;
  const int at = menu->findText(qs(label));
  // A label that is not in the menu falls back to entry 0, the default.
  menu->setCurrentIndex(at >= 0 ? at : 0);
}

QHBoxLayout* button_row(QVBoxLayout* card) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(12, 4, 12, 6);
  row->setSpacing(8);
  card->addLayout(row);
  return row;
}

std::vector<std::string> quality_names() {
  std::vector<std::string> names;
  for (const auto& q : printer::KUALITAS) names.emplace_back(q.key);
  return names;
}

}  // namespace

PrinterSection::PrinterSection(QWidget* parent, SectionContext& ctx, PrinterDevices devices)
    : QWidget(parent), ctx_(ctx), devices_(std::move(devices)) {
  const Record& cfg = ctx_.host().config_data();
  const int wrap = wrap_width(ctx_.panel_width());
  const std::string saved_printer = text_or(cfg, "printer_name", "");
  printer_label_ = saved_printer.empty() ? PRINTER_BAWAAN : saved_printer;
  no_answer_ = new QTimer(this);
  no_answer_->setSingleShot(true);
  no_answer_->setInterval(NO_ANSWER_MS);
  // The timer just reports the silence. The question stays open, and an answer that comes later is
  // still applied.
  QObject::connect(no_answer_, &QTimer::timeout, this, [this] {
    if (!waiting()) return;
    set_status(printer::NO_ANSWER, theme::ACCENT_DARK);
    silence_shown_ = true;
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  add_printer_state_card(layout, this, ctx_.host(), wrap);

  QVBoxLayout* target = _card(layout, "🖨", "Printer tujuan");
  printer_note_ = _ket(target, MEMUAT, wrap);
  printer_note_->setObjectName("printerNote");
  printer_menu_ = _menu(target, {}, "", [this](const std::string& l) { pilih_printer(l); });
  printer_menu_->setObjectName("printerMenu");
  // The menu stays held until the list arrives, so that its notice cannot be picked and saved as a
  // printer.
  hold(printer_menu_, MEMUAT);
  button_row(target)->addWidget(_soft(this, "↻  Muat ulang daftar printer", [this] { muat_ulang_printer(); }));

  QVBoxLayout* paper = _card(layout, "📄", "Ukuran kertas");
  _ket(paper,
       "Ukuran foto studio (2R–10R) dan strip photobooth 2×6 in, digabung dengan ukuran bawaan driver. Yang tidak "
       "muat di printer ini ditandai ✕.",
       wrap);
  paper_menu_ = _menu(paper, {KERTAS_BAWAAN}, KERTAS_BAWAAN, [this](const std::string& l) { pilih_kertas(l); });
  paper_menu_->setObjectName("paperMenu");
  hold(paper_menu_, MEMUAT);
  paper_note_ = _ket(paper, "", wrap);
  paper_note_->setObjectName("paperNote");
  // Buttons collected in `action_buttons_` are disabled while a question is out; the menus and the
  // reload button are not part of that.
  action_buttons_.push_back(_soft(this, "✓  Uji ukuran ini ke driver", [this] { uji_kertas(); }));
  button_row(paper)->addWidget(action_buttons_.back());

  QVBoxLayout* media = _card(layout, "🧻", "Jenis media");
  _ket(media, "Kertas foto glossy perlu jenis media Photographic agar tinta tidak melebar.", wrap);
  media_menu_ = _menu(media, {MEDIA_BAWAAN}, MEDIA_BAWAAN, [this](const std::string& n) { pilih_media(n); }, 12);
  media_menu_->setObjectName("mediaMenu");
  hold(media_menu_, MEMUAT);

  QVBoxLayout* quality = _card(layout, "✨", "Kualitas cetak");
  _ket(quality, "Draf paling cepat dan hemat tinta; Tinggi untuk hasil foto.", wrap);
  quality_ = new SegmentedChoice(quality_names(), text_or(cfg, "print_quality", "standar"),
                                 [this](const std::string& q) { pilih_kualitas(q); }, this);
  quality_->setObjectName("qualityChoice");
  auto* quality_row = new QVBoxLayout;
  quality_row->setContentsMargins(12, 2, 12, 6);
  quality_row->addWidget(quality_);
  quality->addLayout(quality_row);

  QVBoxLayout* edge = _card(layout, "🔲", "Tanpa tepi & penempatan");
  borderless_ = make_switch("Cetak tanpa tepi (borderless)", bool_or(cfg, "print_borderless", false),
                            [this](bool on) { set_tanpa_tepi(on); });
  borderless_->setObjectName("borderlessSwitch");
  auto* switch_row = new QVBoxLayout;
  switch_row->setContentsMargins(12, 2, 12, 6);
  switch_row->addWidget(borderless_);
  edge->addLayout(switch_row);
  _ket(edge,
       "Gambar digambar sampai ke tepi kertas fisik. Windows tidak punya sakelar borderless umum, jadi nyalakan juga "
       "Borderless di preferensi driver printer — tombol di bawah memberi tahu berapa mm tepi yang masih tersisa.",
       wrap);
  fit_ = new QButtonGroup(this);
  auto* radios = new QVBoxLayout;
  radios->setContentsMargins(14, 0, 14, 6);
  radios->setSpacing(4);
  const std::string saved_fit = text_or(cfg, "print_fit", "pas");
  const char* fit_texts[] = {"Pas — seluruh gambar masuk, ada margin", "Isi — penuh, tepi gambar terpotong"};
  for (int i = 0; i < 2; ++i) {
    QRadioButton* radio = make_radio(fit_texts[i]);
    radio->setObjectName(qs("fit_" + MUAT[i]));
    // A saved value other than "isi" checks the first radio, so the group starts with exactly one
    // choice even if the config holds an unknown word.
    radio->setChecked(MUAT[i] == saved_fit || (i == 0 && saved_fit != "isi"));
    fit_->addButton(radio, i);
    radios->addWidget(radio);
  }
  // `idClicked` comes from a click and not from `setChecked`, so restoring the saved radio writes
  // nothing to the config.
  QObject::connect(fit_, &QButtonGroup::idClicked, this, [this](int id) { pilih_muat(MUAT[id]); });
  edge->addLayout(radios);
  QHBoxLayout* actions = button_row(edge);
  action_buttons_.push_back(_soft(this, "📏  Cek tepi", [this] { cek_tepi(); }));
  actions->addWidget(action_buttons_.back());
  action_buttons_.push_back(_soft(this, "🖨  Cetak uji", [this] { cetak_uji(); }));
  actions->addWidget(action_buttons_.back());

  status_ = _status(layout, wrap);
  status_->setObjectName("printerStatus");
  set_status(MEMUAT, theme::TEXT_SECOND);
  layout->addStretch(1);
  // The papers and media wait for the list: the saved printer may be gone.
  load_printers(false);
}

// Runs `work` off the interface and hands its result to `apply`, unless the answer is outdated by
// then. `kind` counts the questions of one sort and tells whether one is out; the handlers keep a
// reference to it, so it has to be a member of the section. With `for_this_printer` the answer is
// also dropped when another printer has been chosen meanwhile.
template <typename Work, typename Apply>
void PrinterSection::ask(Asking& kind, bool for_this_printer, Work work, Apply apply) {
  using Result = std::invoke_result_t<Work>;
  // If question 1 is still out when question 2 is asked, the answer to 1 finds the generation at 2
  // and returns. `out` stays true until 2 is answered.
  const int asked = ++kind.generation;
  kind.out = true;
  const std::optional<std::string> printer = for_this_printer ? std::optional(chosen_printer()) : std::nullopt;
  // Starting a running timer begins its interval anew, so the wait is measured from the latest
  // question.
  no_answer_->start();
  for (QPushButton* b : action_buttons_) b->setEnabled(false);
  run_async(
      this, std::move(work),
      std::function<void(Result)>([this, &kind, asked, printer, apply = std::move(apply)](Result result) {
        if (asked != kind.generation) return;   // a newer question was asked meanwhile
        // This is cleared before `apply`, which may ask further questions: the printer list starts
        // the ones for papers and media. `answered` comes last, so that it already sees those as
        // loading.
        kind.out = false;
        if (!printer || *printer == chosen_printer())
          apply(std::move(result));
        else
          summary_due_ = true;   // the answer was about another printer: its progress text goes
        answered();
      }),
      [this, &kind, asked](const ApiError& error, bool) {
        if (asked != kind.generation) return;
        kind.out = false;
        set_status(error.what(), theme::ACCENT_DARK);
        answered();
      });
}

// Settles what depends on the open questions after an answer or an error. The silence timer stops
// once nothing is out, whereas the summary and the waiting action need just the menus to be
// loaded.
void PrinterSection::answered() {
  if (!waiting()) {
    no_answer_->stop();
    // The silence was told, then the answer came after all.
    if (silence_shown_ && status_->text() == qs(printer::NO_ANSWER)) show_summary();
    silence_shown_ = false;
  }
  if (!loading()) {
    // The summary quotes the texts of both menus, so it waits until they hold real entries and not
    // a loading notice.
    if (summary_due_ && !held(paper_menu_) && !held(media_menu_)) {
      summary_due_ = false;
      show_summary();
    }
    // The slot is emptied before the action runs, so the action is not run a second time by the
    // next answer.
    if (after_loading_) std::exchange(after_loading_, nullptr)();
  }
  // This has to come last: the action just run may have asked a question of its own, and then the
  // buttons must stay disabled.
  for (QPushButton* b : action_buttons_) b->setEnabled(!waiting());
}

// `loading` covers the three questions that fill the menus; `waiting` adds the checks and the test
// page. Actions depend on the first, the buttons and the silence timer on the second.
bool PrinterSection::waiting() const { return loading() || action_ask_.out; }

bool PrinterSection::loading() const { return list_ask_.out || paper_ask_.out || media_ask_.out; }

// Returns false when the action has to wait; the caller then returns, and `answered` calls it
// again later. There is one slot, so a later action replaces the one waiting.
bool PrinterSection::ready_for(std::function<void()> action) {
  if (!loading()) return true;
  after_loading_ = std::move(action);
  return false;
}

std::string PrinterSection::chosen_printer() const {
  // The default entry begins with "(", and it becomes the empty name that stands for the default
  // printer in the device calls.
  return printer_label_.rfind("(", 0) == 0 ? std::string() : printer_label_;
}

// Null stands for the driver's default and for a menu still held. Index 0 is the default entry, so
// menu index 3 means `options[2]`. The pointer leads into `papers_` and ends with the next
// `load_papers`, which is why work for a worker takes a copy.
const printer::PaperOption* PrinterSection::chosen_paper() const {
  if (held(paper_menu_)) return nullptr;
  const int at = paper_menu_->currentIndex();
  if (at <= 0 || at > static_cast<int>(papers_.options.size())) return nullptr;
  return &papers_.options[at - 1];
}

std::string PrinterSection::chosen_fit() const { return fit_->checkedId() == 1 ? "isi" : "pas"; }

void PrinterSection::set_status(const std::string& text, const std::string& colour) {
  status_->setText(qs(text));
  set_label_colour(status_, colour);
}

void PrinterSection::show_summary() {
  set_status(print_summary(chosen_printer(), paper_menu_->currentText().toStdString(),
                           media_menu_->currentText().toStdString(), quality_->value(),
                           bool_or(ctx_.host().config_data(), "print_borderless", false)),
             theme::TEXT_SECOND);
}

void PrinterSection::load_printers(bool reload) {
  hold(printer_menu_, MEMUAT);
  // The functions are copied into the work, so that the worker does not reach into the section.
  // Both calls share one try: silence from either makes the whole list count as unanswered.
  auto list = [list = devices_.list_printers, default_printer = devices_.default_printer] {
    PrinterList l;
    try {
      l.printers = list();
      l.default_name = default_printer();
    } catch (const printer::NoAnswer&) {
      l.answered = false;
    }
    return l;
  };
  ask(list_ask_, false, std::move(list), [this, reload](PrinterList l) {
    if (!l.answered) {
      // Nothing to choose until the spooler answers a reload; the chosen
      // printer stands meanwhile.
      hold(printer_menu_, printer::NO_ANSWER);
      // A menu that is already filled keeps its entries; one still held swaps its loading notice
      // for the reason.
      if (held(paper_menu_)) hold(paper_menu_, printer::NO_ANSWER);
      if (held(media_menu_)) hold(media_menu_, printer::NO_ANSWER);
      printer_note_->setText(qs(printer::NO_ANSWER));
      // Otherwise `answered`, which runs right after this, would take the text for a silence that
      // has ended and put the summary over it.
      silence_shown_ = false;
      set_status(printer::NO_ANSWER, theme::ACCENT_DARK);
      return;
    }
    replace_entries(printer_menu_, PRINTER_BAWAAN, l.printers);
    // A saved printer that is gone shows as the default entry; its name stays
    // saved until the operator chooses another.
    select(printer_menu_, printer_label_);
    printer_label_ = printer_menu_->currentText().toStdString();
    printer_note_->setText(qs(printer_count_note(l.printers.size(), l.default_name)));
    if (reload) set_status(printer_reload_note(l.printers.size(), l.default_name), theme::TEXT_SECOND);
    load_papers();
    if (held(media_menu_)) load_media();   // never loaded yet
  });
}

void PrinterSection::load_papers() {
  hold(paper_menu_, MEMUAT);
  // Emptied together with the menu, so that `chosen_paper` cannot return a size of the previous
  // printer while the new ones are loading.
  papers_ = {};
  ask(paper_ask_, true, [options = devices_.paper_options, printer = chosen_printer()] { return options(printer); },
      [this](const std::vector<printer::PaperOption>& options) {
        papers_ = paper_menu(options);
        replace_entries(paper_menu_, KERTAS_BAWAAN, papers_.labels);
        const Record& cfg = ctx_.host().config_data();
        const auto saved = saved_paper(papers_, text_or(cfg, "paper_key", ""), int_or(cfg, "paper_id", 0));
        // The menu has the default entry in front: saved option 2 is menu entry 3. A saved paper
        // that is no longer offered, or is hidden for its size, selects entry 0.
        paper_menu_->setCurrentIndex(saved ? static_cast<int>(*saved) + 1 : 0);
        show_paper_note();
      });
}

void PrinterSection::load_media() {
  hold(media_menu_, MEMUAT);
  media_codes_.clear();
  ask(media_ask_, true, [types = devices_.media_types, printer = chosen_printer()] { return types(printer); },
      [this](const std::vector<printer::MediaType>& types) {
        std::vector<std::string> names;
        for (const auto& m : types) {
          // The code is looked up by name, so a name the driver gives twice is listed once and
          // keeps its first code.
          if (!media_codes_.emplace(m.name, m.code).second) continue;
          names.push_back(m.name);
        }
        replace_entries(media_menu_, MEDIA_BAWAAN, names);
        const long long saved = int_or(ctx_.host().config_data(), "print_media", 0);
        // A saved 0 means the driver's default and is not searched for; entry 0 stays selected
        // then.
        for (const auto& [name, code] : media_codes_)
          if (saved != 0 && code == saved) select(media_menu_, name);
      });
}

void PrinterSection::show_paper_note() { show_note(paper_note_, paper_note(chosen_paper(), papers_.hidden)); }

void PrinterSection::pilih_printer(const std::string& label) {
  // While the menu is held its text is a notice, and saving it would overwrite the stored printer.
  if (held(printer_menu_)) return;
  select(printer_menu_, label);
  // The label must be set before the loads below, since they take the printer's name from it when
  // they ask. The saved paper is left alone, so the same size is looked up among the new printer's
  // papers. The media code goes back to 0, as the list of codes is read anew for each printer.
  printer_label_ = printer_menu_->currentText().toStdString();
  ctx_.simpan_cfg("printer_name", chosen_printer());
  load_papers();
  load_media();
  ctx_.simpan_cfg("print_media", 0, true);
}

void PrinterSection::pilih_kertas(const std::string& label) {
  if (held(paper_menu_)) return;
  select(paper_menu_, label);
  show_paper_note();
  const printer::PaperOption* option = chosen_paper();
  // The default is saved by emptying all four values. With an empty key and code 0 `saved_paper`
  // finds nothing and the menu returns to its first entry.
  if (!option) {
    ctx_.simpan_cfg("paper_key", "", true);
    ctx_.simpan_cfg("paper_id", 0, true);
    ctx_.simpan_cfg("paper_w_mm", 0.0, true);
    ctx_.simpan_cfg("paper_h_mm", 0.0, true);
    ctx_.set_status("✓ Kertas: bawaan driver", theme::SUCCESS);
    return;
  }
  ctx_.simpan_cfg("paper_key", option->kunci, true);
  ctx_.simpan_cfg("paper_id", option->kode, true);
  ctx_.simpan_cfg("paper_w_mm", option->lebar_mm, true);
  ctx_.simpan_cfg("paper_h_mm", option->tinggi_mm);
  // A paper that does not fit is saved all the same; the operator is told why it cannot be loaded.
  if (!option->bisa)
    set_status("Printer ini tidak bisa memuat " + option->label + " — " + option->alasan + ".", theme::ACCENT_DARK);
}

void PrinterSection::pilih_media(const std::string& name) {
  if (held(media_menu_)) return;
  select(media_menu_, name);
  auto it = media_codes_.find(name);
  // The name is compared as well, because a driver may list a medium that reads just like the
  // default entry; that choice counts as the default, 0.
  ctx_.simpan_cfg("print_media", it == media_codes_.end() || name == MEDIA_BAWAAN ? 0 : it->second);
}

void PrinterSection::pilih_kualitas(const std::string& quality) {
  quality_->set_value(quality);
  ctx_.simpan_cfg("print_quality", quality);
}

void PrinterSection::pilih_muat(const std::string& fit) {
  // Checking the button here does not emit `idClicked`, so a call from that signal does not come
  // back to this method.
  if (QAbstractButton* b = fit_->button(fit == "isi" ? 1 : 0)) b->setChecked(true);
  ctx_.simpan_cfg("print_fit", fit);
}

void PrinterSection::set_tanpa_tepi(bool on) {
  borderless_->setChecked(on);
  ctx_.simpan_cfg("print_borderless", on);
  // Switching it on measures at once how much edge remains. If the menus are still loading, the
  // measurement waits for them.
  if (on) cek_tepi();
}

void PrinterSection::muat_ulang_printer() { load_printers(true); }

void PrinterSection::uji_kertas() {
  if (!ready_for([this] { uji_kertas(); })) return;
  set_status("Menanyai driver printer…", theme::TEXT_SECOND);
  const printer::PaperOption* option = chosen_paper();
  // The paper is copied because `papers_` may be emptied by a reload while the worker is still
  // asking the driver.
  auto check = [check = devices_.cek_kertas, option = option ? std::optional(*option) : std::nullopt,
                printer = chosen_printer()] { return check(option, printer); };
  ask(action_ask_, true, std::move(check), [this](const printer::PaperCheck& check) {
    set_status(check.pesan, check.diterima ? theme::SUCCESS : theme::ACCENT_DARK);
  });
}

void PrinterSection::cek_tepi() {
  if (!ready_for([this] { cek_tepi(); })) return;
  set_status("Mengukur area cetak…", theme::TEXT_SECOND);
  const printer::PaperOption* option = chosen_paper();
  // Code and size are worked out here, on the calling side, so the worker gets plain values and no
  // pointer into `papers_`.
  auto measure = [margins = devices_.margin_info, printer = chosen_printer(), code = paper_code(option),
                  size = paper_size(option)] { return margins(printer, code, size); };
  ask(action_ask_, true, std::move(measure), [this](const printer::MarginRecord& margin) {
    set_status(margin.pesan, margin.borderless ? theme::SUCCESS : theme::WARNING);
  });
}

void PrinterSection::cetak_uji() {
  if (!ready_for([this] { cetak_uji(); })) return;
  set_status("Mengirim halaman uji…", theme::TEXT_SECOND);
  PrintChoices choices;
  choices.printer = chosen_printer();
  choices.paper = chosen_paper();
  choices.fit = chosen_fit();
  choices.quality = quality_->value();
  // The default entry and the loading notice have no code of their own, so they give 0, the
  // driver's default.
  choices.media = media_codes_.count(media_menu_->currentText().toStdString())
                      ? media_codes_.at(media_menu_->currentText().toStdString())
                      : 0;
  choices.borderless = borderless_->isChecked();
  // The request is built while the capture is made, before the worker starts. It holds the paper's
  // code or size, so the pointer in `choices` is not needed afterwards.
  auto print = [page = devices_.test_page, request = test_print_request(choices)] { return page(request); };
  ask(action_ask_, true, std::move(print), [this](const printer::PrintResult& result) {
    set_status(result.message, result.ok ? theme::SUCCESS : theme::ACCENT_DARK);
  });
}

}  // namespace tavelune
