// Forwards the machine seam to the platform layer.
#include "wiring/platform_system.h"

#include "platform/platform.h"

namespace zuvo {

// Each override forwards to the platform function of the same purpose and adds no logic of its
// own.
std::int64_t PlatformSystem::clock_ms() { return platform::clock_ms(); }
void PlatformSystem::random_bytes(std::span<std::uint8_t> out) { platform::random_bytes(out); }
// Errors come back as the platform layer's text, unchanged.
std::expected<std::string, std::string> PlatformSystem::seal(std::string_view secret) {
  return platform::seal_to_machine(secret);
}
// Unsealing goes to the platform layer's unseal_on_machine, with its result passed through as is.
std::expected<std::string, std::string> PlatformSystem::unseal(std::string_view sealed) {
  return platform::unseal_on_machine(sealed);
}
void PlatformSystem::show_error_box(std::string_view text, std::string_view caption) {
  platform::show_error_box(text, caption);
}
std::vector<std::string> PlatformSystem::printer_names() { return platform::printer_names(); }
std::optional<std::string> PlatformSystem::default_printer() { return platform::default_printer(); }
// Both free_bytes and filesystem_id give an empty optional exactly when the platform call does.
std::optional<std::uint64_t> PlatformSystem::free_bytes(const std::filesystem::path& path) {
  return platform::free_bytes(path);
}
std::optional<std::uint64_t> PlatformSystem::filesystem_id(const std::filesystem::path& path) {
  return platform::filesystem_id(path);
}
// The error text from the platform layer is the caller's only detail about a failure.
std::expected<void, std::string> PlatformSystem::show_in_file_manager(const std::filesystem::path& target) {
  return platform::show_in_file_manager(target);
}
// An empty optional from the platform layer is passed on as given.
std::optional<std::filesystem::path> PlatformSystem::documents_dir() { return platform::documents_dir(); }

}  // namespace zuvo
