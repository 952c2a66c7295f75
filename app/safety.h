// Safety copies taken before an older schema is upgraded: the database file and its sealed key,
// copied into safety/before-v{target}-from-v{found}-{YYYYMMDDHHMMSS} of the data folder, keeping
// only the five newest copies.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/fatal.h"
#include "store/connection.h"

namespace zuvo::app {

inline constexpr std::string_view kSafetyFolderName = "safety";
inline constexpr std::string_view kSafetyCopyPrefix = "before-v";
inline constexpr size_t kSafetyCopiesKept = 5;

// Copies when the stored schema version is 1 to kSchemaVersion - 1; none for a new or current (or newer) schema.
// Gives the copy folder. `start_timestamp` is the start's timestamp text, which names the folder.
std::expected<std::optional<std::filesystem::path>, StartupFailure> take_safety_copy(
    store::Connection& conn, const std::filesystem::path& data_dir, std::string_view start_timestamp);

// Removes the oldest "before-v" entries of `safety_dir` beyond five, never the entry `keep` (the
// copy just made). Links are removed as links; nothing is followed. Best effort: never fails.
void prune_safety_copies(const std::filesystem::path& safety_dir, const std::filesystem::path& keep);

}  // namespace zuvo::app
