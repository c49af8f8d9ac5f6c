// The file size as the output result pane's information line writes it.
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

// Whole bytes below 1 KB ("1023 B"); otherwise two decimals in the largest
// unit that keeps the number below 1024, up to GB ("1.50 KB", "5.00 GB").
std::string _format_output_result_size(std::uint64_t size_bytes);

}  // namespace vistrel
