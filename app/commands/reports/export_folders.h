// Where report workbooks go: "Zuvo Exports" in the user's Documents folder when the user's
// profile folder exists, and always "exports" in the data folder; and whether a path lies in
// one of them, judged on canonical paths component by component.
#pragma once

#include <filesystem>
#include <vector>

namespace zuvo::app {

// The folders in the order they are tried (one or two; the second is left out when it is the
// first). Built anew on every call.
std::vector<std::filesystem::path> export_folders(const std::filesystem::path& data_dir);

// Whether `inner` is `folder` or lies under it, comparing whole components (so "exports-old" is
// not inside "exports"). Both are taken as given; callers pass canonical paths.
bool lies_within(const std::filesystem::path& inner, const std::filesystem::path& folder);

}  // namespace zuvo::app
