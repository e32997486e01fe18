#pragma once

namespace tavelune {

// The paper the admin says is loaded, counted down as sheets come out.
class PaperStock {
 public:
  virtual ~PaperStock() = default;
  virtual int paper_stock() const = 0;
  virtual void take_paper(int sheets) = 0;
};

}  // namespace tavelune
