#include "ui_screens/inspector/printer_section.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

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

const std::vector<std::string> MUAT{"pas", "isi"};

QString qs(const std::string& s) { return QString::fromStdString(s); }

void replace_entries(QComboBox* menu, const std::string& first, const std::vector<std::string>& labels) {
  menu->clear();
  menu->addItem(qs(first));
  for (const auto& label : labels) menu->addItem(qs(label));
}

// Two entries may read the same (a driver naming two sizes alike): the entry
// the operator picked already shows the label and stays chosen.
void select(QComboBox* menu, const std::string& label) {
  if (menu->currentText() == qs(label)) return;
  const int at = menu->findText(qs(label));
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
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  add_printer_state_card(layout, this, ctx_.host(), wrap);

  QVBoxLayout* target = _card(layout, "🖨", "Printer tujuan");
  const std::vector<std::string> printers = devices_.list_printers();
  _ket(target, printer_count_note(printers.size(), devices_.default_printer()), wrap)->setObjectName("printerNote");
  printer_menu_ = _menu(target, {}, "", [this](const std::string& l) { pilih_printer(l); });
  printer_menu_->setObjectName("printerMenu");
  replace_entries(printer_menu_, PRINTER_BAWAAN, printers);
  // A saved printer that is gone shows as the default entry; its name stays
  // saved until the operator chooses another.
  select(printer_menu_, text_or(cfg, "printer_name", ""));
  button_row(target)->addWidget(_soft(this, "↻  Muat ulang daftar printer", [this] { muat_ulang_printer(); }));

  QVBoxLayout* paper = _card(layout, "📄", "Ukuran kertas");
  _ket(paper,
       "Ukuran foto studio (2R–10R) dan strip photobooth 2×6 in, digabung dengan ukuran bawaan driver. Yang tidak "
       "muat di printer ini ditandai ✕.",
       wrap);
  paper_menu_ = _menu(paper, {KERTAS_BAWAAN}, KERTAS_BAWAAN, [this](const std::string& l) { pilih_kertas(l); });
  paper_menu_->setObjectName("paperMenu");
  paper_note_ = _ket(paper, "", wrap);
  paper_note_->setObjectName("paperNote");
  button_row(paper)->addWidget(_soft(this, "✓  Uji ukuran ini ke driver", [this] { uji_kertas(); }));

  QVBoxLayout* media = _card(layout, "🧻", "Jenis media");
  _ket(media, "Kertas foto glossy perlu jenis media Photographic agar tinta tidak melebar.", wrap);
  media_menu_ = _menu(media, {MEDIA_BAWAAN}, MEDIA_BAWAAN, [this](const std::string& n) { pilih_media(n); }, 12);
  media_menu_->setObjectName("mediaMenu");
  load_media();
  const long long saved_media = int_or(cfg, "print_media", 0);
  for (const auto& [name, code] : media_codes_)
    if (saved_media != 0 && code == saved_media) select(media_menu_, name);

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
    radio->setChecked(MUAT[i] == saved_fit || (i == 0 && saved_fit != "isi"));
    fit_->addButton(radio, i);
    radios->addWidget(radio);
  }
  QObject::connect(fit_, &QButtonGroup::idClicked, this, [this](int id) { pilih_muat(MUAT[id]); });
  edge->addLayout(radios);
  QHBoxLayout* actions = button_row(edge);
  actions->addWidget(_soft(this, "📏  Cek tepi", [this] { cek_tepi(); }));
  actions->addWidget(_soft(this, "🖨  Cetak uji", [this] { cetak_uji(); }));

  status_ = _status(layout, wrap);
  status_->setObjectName("printerStatus");
  layout->addStretch(1);
  load_papers();
  show_summary();
}

std::string PrinterSection::chosen_printer() const {
  const std::string value = printer_menu_->currentText().toStdString();
  return value.rfind("(", 0) == 0 ? std::string() : value;
}

const printer::PaperOption* PrinterSection::chosen_paper() const {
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

void PrinterSection::load_papers() {
  papers_ = paper_menu(devices_.paper_options(chosen_printer()));
  replace_entries(paper_menu_, KERTAS_BAWAAN, papers_.labels);
  const Record& cfg = ctx_.host().config_data();
  const auto saved = saved_paper(papers_, text_or(cfg, "paper_key", ""), int_or(cfg, "paper_id", 0));
  paper_menu_->setCurrentIndex(saved ? static_cast<int>(*saved) + 1 : 0);
  show_paper_note();
}

void PrinterSection::load_media() {
  media_codes_.clear();
  std::vector<std::string> names;
  for (const auto& m : devices_.media_types(chosen_printer())) {
    if (!media_codes_.emplace(m.name, m.code).second) continue;
    names.push_back(m.name);
  }
  replace_entries(media_menu_, MEDIA_BAWAAN, names);
}

void PrinterSection::show_paper_note() { show_note(paper_note_, paper_note(chosen_paper(), papers_.hidden)); }

void PrinterSection::pilih_printer(const std::string& label) {
  select(printer_menu_, label);
  ctx_.simpan_cfg("printer_name", chosen_printer());
  load_papers();
  load_media();
  ctx_.simpan_cfg("print_media", 0, true);
}

void PrinterSection::pilih_kertas(const std::string& label) {
  select(paper_menu_, label);
  show_paper_note();
  const printer::PaperOption* option = chosen_paper();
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
  if (!option->bisa)
    set_status("Printer ini tidak bisa memuat " + option->label + " — " + option->alasan + ".", theme::ACCENT_DARK);
}

void PrinterSection::pilih_media(const std::string& name) {
  select(media_menu_, name);
  auto it = media_codes_.find(name);
  ctx_.simpan_cfg("print_media", it == media_codes_.end() || name == MEDIA_BAWAAN ? 0 : it->second);
}

void PrinterSection::pilih_kualitas(const std::string& quality) {
  quality_->set_value(quality);
  ctx_.simpan_cfg("print_quality", quality);
}

void PrinterSection::pilih_muat(const std::string& fit) {
  if (QAbstractButton* b = fit_->button(fit == "isi" ? 1 : 0)) b->setChecked(true);
  ctx_.simpan_cfg("print_fit", fit);
}

void PrinterSection::set_tanpa_tepi(bool on) {
  borderless_->setChecked(on);
  ctx_.simpan_cfg("print_borderless", on);
  if (on) cek_tepi();
}

void PrinterSection::muat_ulang_printer() {
  const std::string kept = printer_menu_->currentText().toStdString();
  const std::vector<std::string> printers = devices_.list_printers();
  replace_entries(printer_menu_, PRINTER_BAWAAN, printers);
  select(printer_menu_, kept);
  load_papers();
  set_status(printer_reload_note(printers.size(), devices_.default_printer()), theme::TEXT_SECOND);
}

void PrinterSection::uji_kertas() {
  set_status("Menanyai driver printer…", theme::TEXT_SECOND);
  ctx_.flush_drawing();
  const printer::PaperOption* option = chosen_paper();
  const printer::PaperCheck check =
      devices_.cek_kertas(option ? std::optional(*option) : std::nullopt, chosen_printer());
  set_status(check.pesan, check.diterima ? theme::SUCCESS : theme::ACCENT_DARK);
}

void PrinterSection::cek_tepi() {
  set_status("Mengukur area cetak…", theme::TEXT_SECOND);
  ctx_.flush_drawing();
  const printer::PaperOption* option = chosen_paper();
  const printer::MarginRecord margin = devices_.margin_info(chosen_printer(), paper_code(option), paper_size(option));
  set_status(margin.pesan, margin.borderless ? theme::SUCCESS : theme::WARNING);
}

void PrinterSection::cetak_uji() {
  set_status("Mengirim halaman uji…", theme::TEXT_SECOND);
  ctx_.flush_drawing();
  PrintChoices choices;
  choices.printer = chosen_printer();
  choices.paper = chosen_paper();
  choices.fit = chosen_fit();
  choices.quality = quality_->value();
  choices.media = media_codes_.count(media_menu_->currentText().toStdString())
                      ? media_codes_.at(media_menu_->currentText().toStdString())
                      : 0;
  choices.borderless = borderless_->isChecked();
  const printer::PrintResult result = devices_.test_page(test_print_request(choices));
  set_status(result.message, result.ok ? theme::SUCCESS : theme::ACCENT_DARK);
}

}  // namespace tavelune
