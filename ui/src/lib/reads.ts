// The lists the administration screens open with, each read described once (its query key and the
// command that answers it): a screen reads them with `useQuery`, and its route asks for them as
// soon as the route opens or its rail link is pointed at, while the screen's own code is still on
// its way.
import { queryOptions } from "@tanstack/react-query";
import type { NativeBackend } from "./backend";
import { query_keys } from "./query";

export const reads = {
  groups: (backend: NativeBackend, status: "all" | "open") =>
    queryOptions({
      queryKey: query_keys.groups(status),
      queryFn: () => backend.listGroups(status === "open" ? { status: "open" } : undefined),
    }),
  courses: (backend: NativeBackend) => queryOptions({ queryKey: query_keys.courses(), queryFn: () => backend.listCourses() }),
  rooms: (backend: NativeBackend) => queryOptions({ queryKey: query_keys.rooms(), queryFn: () => backend.listRooms() }),
  instructors: (backend: NativeBackend) => queryOptions({ queryKey: query_keys.instructors(), queryFn: () => backend.listInstructors() }),
};
