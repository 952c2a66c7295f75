// The one seam through which the rules, the store and the commands reach the machine: the clock,
// the random source, key sealing, the fatal message box, printers, disk space and the file
// manager. The executable installs the platform's implementation; tests install one with a
// pinned clock. Nothing in core/ does I/O itself.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::core {

class System {
 public:
  virtual ~System() = default;
  // Wall clock in Unix milliseconds; negative when the clock reads before 1970.
  virtual std::int64_t clock_ms() = 0;
  // Cryptographic random bytes.
  virtual void random_bytes(std::span<std::uint8_t> out) = 0;
  // Seal a secret to this machine / open a sealed blob; errors carry the system's text.
  virtual std::expected<std::string, std::string> seal(std::string_view secret) = 0;
  virtual std::expected<std::string, std::string> unseal(std::string_view sealed) = 0;
  // The fatal start-up message box (right to left); returns when the user closed it.
  virtual void show_error_box(std::string_view text, std::string_view caption) = 0;
  virtual std::vector<std::string> printer_names() = 0;
  virtual std::optional<std::string> default_printer() = 0;
  virtual std::optional<std::uint64_t> free_bytes(const std::filesystem::path& path) = 0;
  virtual std::optional<std::uint64_t> filesystem_id(const std::filesystem::path& path) = 0;
  // Shows a file or folder in the desktop's file manager, without waiting for it; the error is
  // the system's text.
  virtual std::expected<void, std::string> show_in_file_manager(const std::filesystem::path& target) = 0;
  // The user's Documents folder; none when the user's profile folder does not exist.
  virtual std::optional<std::filesystem::path> documents_dir() = 0;
};

// The installed seam. Installing is done once at start (or per test) before anything reads it.
System& system();
void install_system(System& sys);

}  // namespace zuvo::core
