// Saving a room.
#include "app/commands/catalog/records.h"
#include "app/commands/catalog/registry.h"

namespace zuvo::app {
namespace {

Result<store::Room> save_room(Work& work, const store::RoomIn& input) {
  // save_room_input runs inside the write transaction that work.write opens.
  auto saved = work.write([&](store::WriteTx& tx) { return store::save_room_input(tx, input); });
  // A store failure is passed on to the caller unchanged.
  if (!saved) return std::unexpected(saved.error());
  return std::move(*saved);
}

}  // namespace

// room_save needs rooms_manage and reads its RoomIn from the argument "input".
std::vector<CommandEntry> room_commands() {
  return {
      declare({.name = "room_save", .check = Check::write(core::perm::rooms_manage)}, save_room,
              arg::record<store::RoomIn>("input")),
  };
}

}  // namespace zuvo::app
