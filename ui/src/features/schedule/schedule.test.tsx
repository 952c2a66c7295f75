import { afterEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { install_fake_bridge } from "../../test/fake_bridge";
import { mount_page } from "../../test/mount";
import { catalog, group, room, signed_in } from "../../test/records";
import { set_time_format } from "../../lib/time_format";
import { today_local, weekday_of, weekday_names } from "../../lib/format";
import { assign_lanes } from "./lanes";

type Span = { name: string; start: string; end: string };
const lanes_of = (spans: Span[]) =>
  Object.fromEntries(assign_lanes(spans, (s) => s).map(({ block, lane, lanes }) => [block.name, [lane, lanes]]));

describe("lanes of one day's blocks", () => {
  it.each<[string, Span[], Record<string, [number, number]>]>([
    ["two overlapping blocks share the width", [{ name: "A", start: "16:00", end: "18:00" }, { name: "B", start: "17:00", end: "19:00" }], { A: [0, 2], B: [1, 2] }],
    ["touching blocks are two clusters of one lane", [{ name: "A", start: "16:00", end: "18:00" }, { name: "B", start: "18:00", end: "20:00" }], { A: [0, 1], B: [0, 1] }],
    [
      "a lane freed inside a cluster is taken again",
      [{ name: "A", start: "16:00", end: "20:00" }, { name: "B", start: "16:30", end: "17:00" }, { name: "C", start: "17:00", end: "18:00" }],
      { A: [0, 2], B: [1, 2], C: [1, 2] },
    ],
    [
      "the first free lane is the lowest",
      [{ name: "A", start: "16:00", end: "17:00" }, { name: "B", start: "16:30", end: "18:00" }, { name: "C", start: "17:00", end: "17:30" }],
      { A: [0, 2], B: [1, 2], C: [0, 2] },
    ],
    [
      "blocks come in sorted by start, ties in their order",
      [{ name: "L", start: "18:00", end: "19:00" }, { name: "E1", start: "09:00", end: "10:00" }, { name: "E2", start: "09:00", end: "09:30" }],
      { E1: [0, 2], E2: [1, 2], L: [0, 1] },
    ],
  ])("%s", (_, spans, expected) => {
    expect(lanes_of(spans)).toEqual(expected);
  });
});

describe("the weekly timetable", () => {
  afterEach(() => set_time_format("24h"));
  const blocks = () => [...document.querySelectorAll<HTMLElement>(".tt__block")];

  it("draws each open group's slots on its day in lanes, leaving Friday out and marking today", async () => {
    const bridge = install_fake_bridge({
      ...signed_in(),
      groups_list: () => [
        group({ id: "g1", course_name: "إنجليزي", name: "أ", slots: [{ weekday: 0, start: "16:00", end: "18:00", room_id: "r1" }, { weekday: 5, start: "10:00", end: "11:00", room_id: "r1" }] }),
        group({ id: "g2", course_name: "رياضيات", name: "ب", slots: [{ weekday: 0, start: "17:00", end: "19:00", room_id: "r2" }] }),
        group({ id: "g3", course_name: "حاسوب", name: "ج", slots: [{ weekday: 2, start: "07:00", end: "09:00", room_id: "r1" }] }),
      ],
      catalog_lists: () => catalog({ rooms: [room(), room({ id: "r2", name: "مختبر" })] }),
    });
    mount_page("#/schedule");
    await waitFor(() => expect(blocks()).toHaveLength(3));
    expect(bridge.calls.find((call) => call.cmd === "groups_list")?.args).toEqual({ status: "open" });
    const [a, b, c] = blocks();
    expect(a.style.top).toBe(`${((16 * 60 - 480) / 720) * 100}%`);
    expect([a.style.width, b.style.width]).toEqual(["calc(50% - 6px)", "calc(50% - 6px)"]);
    expect(b.style.insetInlineStart).toBe("calc(50% + 3px)");
    expect(a.textContent).toBe("16:00إنجليزي");
    expect(a.title).toBe("إنجليزي — أ · \u206616:00\u201318:00\u2069 · القاعة 1");
    // One lane: the whole column, with the group, the range and the room.
    expect(c.style.width).toBe("calc(100% - 6px)");
    expect(c.style.top).toBe(`${((7 * 60 - 480) / 720) * 100}%`);
    expect(c.textContent).toBe("حاسوبج\u206607:00\u201309:00\u2069 · القاعة 1");
    const headers = [...document.querySelectorAll(".tt__day")].map((day) => day.textContent);
    expect(headers).toHaveLength(6);
    expect(headers.filter((text) => text?.endsWith(" · اليوم"))).toEqual(
      weekday_of(today_local()) === 5 ? [] : [`${weekday_names[weekday_of(today_local())]} · اليوم`],
    );
  });

  it("widens only a crowded day's column, so that eight overlapping groups each keep a readable lane and the other days keep theirs", async () => {
    const crowded = Array.from({ length: 8 }, (_, i) =>
      group({ id: `g${i}`, course_name: `دورة ${i}`, slots: [{ weekday: 0, start: `${10 + (i % 2)}:00`, end: "13:00", room_id: `r${i}` }] }),
    );
    const pair = [1, 2].map((i) => group({ id: `m${i}`, slots: [{ weekday: 1, start: "10:00", end: "12:00", room_id: `r${i}` }] }));
    install_fake_bridge({ ...signed_in(), groups_list: () => [...crowded, ...pair], catalog_lists: () => catalog({ rooms: [room()] }) });
    mount_page("#/schedule");
    await waitFor(() => expect(blocks()).toHaveLength(10));
    const grid = document.querySelector<HTMLElement>(".tt")!;
    // Saturday, then Sunday (eight lanes of 64 px at least), then Monday's two lanes and the empty
    // days, each keeping two lanes' width: the crowded day widens the week, it squeezes no other day.
    expect(grid.style.gridTemplateColumns.split(/ (?=minmax|56px)/)).toEqual([
      "56px", "minmax(128px, 1fr)", "minmax(512px, 1fr)", "minmax(128px, 1fr)", "minmax(128px, 1fr)", "minmax(128px, 1fr)", "minmax(128px, 1fr)",
    ]);
    const names = blocks().map((block) => block.querySelector("b")?.textContent);
    expect(names.filter((name) => name?.startsWith("دورة")).sort()).toEqual(crowded.map((g) => g.course_name));
  });

  it("keeps one room's slots in room mode and labels the hours by the clock format", async () => {
    install_fake_bridge({
      ...signed_in(),
      prefs_get: () => ({ time_format: "12h" }),
      groups_list: () => [
        group({ id: "g1", slots: [{ weekday: 1, start: "09:00", end: "10:00", room_id: "r1" }] }),
        group({ id: "g2", slots: [{ weekday: 1, start: "11:00", end: "12:00", room_id: "r2" }] }),
      ],
      catalog_lists: () => catalog({ rooms: [room(), room({ id: "r2", name: "مختبر", status: "archived" })] }),
    });
    const user = userEvent.setup();
    mount_page("#/schedule");
    await waitFor(() => expect(blocks()).toHaveLength(2));
    const hours = () => [...document.querySelectorAll(".tt__hours span")].map((label) => label.textContent);
    await waitFor(() => expect([hours()[0], hours()[4], hours()[12]]).toEqual(["8:00 ص", "12:00 م", "8:00 م"]));
    await user.click(within(screen.getByRole("group", { name: "عرض" })).getByRole("button", { name: "حسب القاعة" }));
    expect(blocks()).toHaveLength(1);
    await user.click(within(screen.getByRole("group", { name: "القاعة" })).getByRole("button", { name: "مختبر" }));
    expect(blocks().map((block) => block.style.top)).toEqual([`${((11 * 60 - 480) / 720) * 100}%`]);
    await user.click(within(screen.getByRole("group", { name: "عرض" })).getByRole("button", { name: "كل القاعات" }));
    expect(blocks()).toHaveLength(2);
  });
});
