// The machine seam of core/system.h served by the platform layer: what the executable installs
// (tests and benchmarks derive from it to pin the clock).
#pragma once

#include <optional>

#include "core/system.h"

namespace zuvo {

class PlatformSystem : public core::System {
 public:
  std::int64_t clock_ms() override;
  void random_bytes(std::span<std::uint8_t> out) override;
  std::expected<std::string, std::string> seal(std::string_view secret) override;
  std::expected<std::string, std::string> unseal(std::string_view sealed) override;
  void show_error_box(std::string_view text, std::string_view caption) override;
  std::vector<std::string> printer_names() override;
  std::optional<std::string> default_printer() override;
  std::optional<std::uint64_t> free_bytes(const std::filesystem::path& path) override;
  std::optional<std::uint64_t> filesystem_id(const std::filesystem::path& path) override;
  std::expected<void, std::string> show_in_file_manager(const std::filesystem::path& target) override;
  std::optional<std::filesystem::path> documents_dir() override;
};

}  // namespace zuvo
