#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "core_logic/image_processor/compose.hpp"
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/image_processor/template_analysis.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune::imaging {
namespace {

// Left half one colour, right half another (BGR on disk), with alpha when asked.
cv::Mat halves(cv::Size size, bool alpha) {
  cv::Mat img(size, alpha ? CV_8UC4 : CV_8UC3, alpha ? cv::Scalar(200, 60, 30, 255) : cv::Scalar(200, 60, 30));
  img(cv::Rect(size.width / 2, 0, size.width - size.width / 2, size.height))
      .setTo(alpha ? cv::Scalar(30, 160, 90, 0) : cv::Scalar(30, 160, 90));
  return img;
}

// Pictures far larger than a print can use are read reduced: never whole at
// full size, still at least as large as asked, the same picture.
TEST(ImageIo, HugePicturesAreReducedAsTheyAreRead) {
  test::TempAppDir dir;
  const cv::Size big(4200, 3000);   // above REDUCE_ABOVE_PIXELS
  ASSERT_GT(static_cast<long long>(big.area()), REDUCE_ABOVE_PIXELS);
  struct Case {
    const char* file;
    bool alpha;
  };
  for (const Case& tc : {Case{"big.png", false}, Case{"big_alpha.png", true}, Case{"big.jpg", false}}) {
    ASSERT_TRUE(cv::imwrite(dir.file(tc.file).string(), halves(big, tc.alpha)));
    auto img = load_image_at_least(dir.file(tc.file), {900, 900});
    ASSERT_TRUE(img) << tc.file;
    EXPECT_EQ(img->full_size, big);
    EXPECT_EQ(img->has_alpha, tc.alpha) << tc.file;
    EXPECT_GE(img->pixels.rows, 900) << tc.file;
    EXPECT_GE(img->pixels.cols, 900) << tc.file;
    EXPECT_LE(img->pixels.rows, 1000) << tc.file << " " << img->pixels.size();
    const int ch = img->pixels.channels();
    const uchar* left = img->pixels.ptr<uchar>(img->pixels.rows / 2) + ch * 10;
    const uchar* right = img->pixels.ptr<uchar>(img->pixels.rows / 2) + ch * (img->pixels.cols - 10);
    EXPECT_NEAR(left[0], 30, 3) << tc.file;   // RGB: the BGR (200, 60, 30) on disk
    EXPECT_NEAR(left[2], 200, 3) << tc.file;
    EXPECT_NEAR(right[1], 160, 3) << tc.file;
    if (tc.alpha) {
      EXPECT_EQ(left[3], 255);
      EXPECT_EQ(right[3], 0);
    }
  }
  // A picture of a usual size comes back exactly as decoded.
  ASSERT_TRUE(cv::imwrite(dir.file("usual.png").string(), halves({1200, 1800}, false)));
  EXPECT_EQ(load_image_at_least(dir.file("usual.png"), {600, 600})->pixels.size(), cv::Size(1200, 1800));

  // As a template: reduced to its canvas, with one line saying so.
  testing::internal::CaptureStdout();
  TemplateImage t = _load_template(dir.file("big_alpha.png"), {1800, 1285});
  _load_template(dir.file("big_alpha.png"), {1800, 1285});
  EXPECT_EQ(t.image.size(), cv::Size(1800, 1285));
  EXPECT_TRUE(t.has_alpha);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[template] big_alpha.png 4200x3000 diperkecil ke 1800x1286\n");
}

TEST(ImageIo, TruncatedJpegIsRefusedLikeOtherDamage) {
  test::TempAppDir dir;
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", halves({600, 400}, false), jpeg);
  dir.write("whole.jpg", std::string(jpeg.begin(), jpeg.end()));
  dir.write("cut.jpg", std::string(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
  EXPECT_TRUE(load_image(dir.file("whole.jpg")));
  EXPECT_FALSE(load_image(dir.file("cut.jpg")));
  EXPECT_FALSE(decode_image(std::string(jpeg.begin(), jpeg.end() - 2)));
  dir.write("trailing.jpg", std::string(jpeg.begin(), jpeg.end()) + "extra bytes after the end");
  EXPECT_TRUE(load_image(dir.file("trailing.jpg")));
}

// The decoder reads WebP and TIFF, so templates in those forms are used too.
TEST(ImageIo, WebpAndTiffTemplatesAreTemplates) {
  test::TempAppDir dir;
  for (const char* name : {"frame.webp", "frame.tiff"}) {
    ASSERT_TRUE(cv::imwrite(dir.file(name).string(), halves({600, 900}, false))) << name;
    EXPECT_EQ(image_size(dir.file(name)), cv::Size(600, 900)) << name;
    EXPECT_EQ(template_canvas_size(dir.file(name)), (std::pair{1200, 1800})) << name;
    auto img = load_image(dir.file(name));
    ASSERT_TRUE(img) << name;
    EXPECT_EQ(img->pixels.size(), cv::Size(600, 900));
    ComposeOptions o;
    o.template_path = dir.file(name);
    EXPECT_EQ(compose({}, o).size(), cv::Size(1200, 1800)) << name;
  }
}

}  // namespace
}  // namespace tavelune::imaging
