import { describe, expect, expectTypeOf, it } from "vitest";
import { COMMAND_NAMES, contract_mismatches, type CommandResult } from "./commands";
import { invoke_command } from "./bridge";
import type { Invalidation } from "./query";
import type { Student, StudentListRow } from "./types";

// The program's own list of command names, in whichever of its two homes the source keeps it.
const NATIVE_SOURCES = import.meta.glob<string>(["../../../app/dispatcher.cpp", "../../../app/dispatch/command_names.h"], {
  query: "?raw",
  import: "default",
  eager: true,
});

/** The quoted names of the array `kCommandNames` in a C++ source. */
function native_command_names(source: string): string[] {
  const body = /kCommandNames\s*=\s*\{([\s\S]*?)\};/.exec(source)?.[1];
  if (body === undefined) return [];
  return [...body.matchAll(/"([^"]*)"/g)].map((match) => match[1]);
}

describe("the command map", () => {
  it("names exactly the commands of the program's own list", () => {
    // The header is the array's new home; while the dispatcher still holds it, it is read there.
    const sources = Object.entries(NATIVE_SOURCES).sort(([a], [b]) => Number(b.endsWith(".h")) - Number(a.endsWith(".h")));
    const names = sources.map(([, source]) => native_command_names(source)).find((list) => list.length > 0);
    expect(names, "a source holds kCommandNames").toBeDefined();
    expect([...COMMAND_NAMES].sort()).toEqual([...names!].sort());
  });

  it("reads the names out of the array, whatever the layout", () => {
    const source = 'constexpr std::array<std::string_view, 3> kCommandNames = {\n  "app_info", "home",\n  "open_path",\n};\nconst char* other = "x";';
    expect(native_command_names(source)).toEqual(["app_info", "home", "open_path"]);
  });

  it("holds an answer to its schema, naming each mismatch", () => {
    expect(contract_mismatches("auth_current", null)).toEqual([]);
    expect(contract_mismatches("app_info", { version: "0.1.0", data_dir: "/d", schema_version: 9, device_series: "A", needs_setup: true, center_name: null })).toEqual([]);
    const mismatches = contract_mismatches("app_info", { version: "0.1.0", data_dir: "/d", schema_version: 9.5, device_series: "A", needs_setup: "no", center_name: null, extra: 1 });
    expect(mismatches.map((line) => line.split(":").slice(0, 2).join(":"))).toEqual([
      "app_info: schema_version",
      "app_info: needs_setup",
      "app_info: (answer)",
    ]);
  });

  it("turns misspelt names, argument keys, results and invalidations into type errors", () => {
    // Never run: the checks are made by the type checker (`npm run build` and the linter).
    const misuses = async () => {
      // @ts-expect-error: there is no command of that name
      await invoke_command("students_serch", { q: "x" });
      // @ts-expect-error: the argument key is `q`
      await invoke_command("students_search", { query: "x" });
      // @ts-expect-error: the required argument is missing
      await invoke_command("students_list");
      // @ts-expect-error: the search answers a list of rows, not one student
      const one: Student = await invoke_command("students_search", { q: "x" });
      // @ts-expect-error: there is no read of that name to invalidate
      const stale: Invalidation = [["studnets"]];
      return [one, stale];
    };
    expect(misuses).toBeTypeOf("function");
    expectTypeOf<CommandResult<"students_search">>().toEqualTypeOf<StudentListRow[]>();
    expectTypeOf<CommandResult<"auth_logout">>().toEqualTypeOf<null>();
  });
});
