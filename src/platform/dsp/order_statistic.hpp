// The k-th smallest of a window of positive values, found without partitioning the whole window.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace vela::platform {

// The k-th smallest of `values` (from 0, k < size): the value std::nth_element would put at k.
// The values must all be positive (powers, say). `scratch` is working space, kept by the caller
// so that nothing is allocated once it has grown.
float kth_smallest(std::span<const float> values, size_t k, std::vector<float>& scratch);

}  // namespace vela::platform
