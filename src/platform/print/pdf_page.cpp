/*
 * Builds a one-page PDF in memory: the picture is encoded as JPEG, five numbered objects are
 * appended to one string, and a cross-reference table of their byte offsets closes it. Objects
 * refer to each other by fixed numbers, so the order of the object() calls matters. Offsets count
 * from the first byte of the string, so nothing may be inserted ahead of an object already
 * written.
 */
#include "print/pdf_page.hpp"

#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core_logic/format_number.hpp"

namespace tavelune::os {
namespace {

// PDF operators take a decimal point whatever the process locale says.
std::string num(double v) { return fixed(v, 3); }

}  // namespace

std::string pdf_page(int sheet_w, int sheet_h, int dpi, const cv::Mat& rgb, const cv::Rect& rect) {
  const double k = 72.0 / dpi;   // device pixel -> point
  cv::Mat bgr;
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95});
  // PDF measures y from the bottom edge: with sheet_h 1800, rect.y 100 and height 1600 at 300 dpi,
  // 100 pixels remain below, which gives 24.000 points.
  const std::string content = "q " + num(rect.width * k) + " 0 0 " + num(rect.height * k) + " " + num(rect.x * k) + " " +
                              num((sheet_h - rect.y - rect.height) * k) + " cm /Im0 Do Q\n";
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  auto object = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    // The number is the count after the push, so the first call makes object 1.
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(sheet_w * k) + " " + num(sheet_h * k) +
         "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>");
  object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(rgb.cols) + " /Height " + std::to_string(rgb.rows) +
         " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(jpeg.size()) +
         " >>\nstream\n" + std::string(jpeg.begin(), jpeg.end()) + "\nendstream");
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    char line[32];
    // A cross-reference entry must be exactly 20 bytes, hence the space before the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace tavelune::os
