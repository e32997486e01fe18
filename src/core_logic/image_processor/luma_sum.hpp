#pragma once

namespace tavelune::imaging::ops {

// Sum over one row of RGB pixels of the rounded luma
// ⌊(299 r + 587 g + 114 b + 500) / 1000⌋, exactly.
long long luma_sum_row(const unsigned char* rgb, int cols);
// The path for processors without AVX2 (luma_sum_row picks it at run time
// there); callable directly so that both paths can be checked on one machine.
long long luma_sum_row_portable(const unsigned char* rgb, int cols);

}  // namespace tavelune::imaging::ops
