import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { install_fake_bridge, refusal, type FakeBridge, type Handler } from "../test/fake_bridge";
import { mount_page } from "../test/mount";
import { catalog, group, home_dashboard, MANAGER, profile, receipt, room, signed_in } from "../test/records";
import { format_time, format_time_range } from "../lib/format";
import { set_time_format, type TimeFormat } from "../lib/time_format";
import { SCREENS } from "./screens";

let bridge: FakeBridge;

beforeEach(() => {
  bridge = install_fake_bridge({ ...signed_in(), student_get: () => profile() });
});

/** The level-one heading each screen opens with: its title, unless the screen names itself otherwise. */
const HEADINGS: Record<string, RegExp> = {
  "/": /^(صباح|مساء) الخير، سالم$/,
  "/students/$studentId": /^أحمد علي الترهوني$/,
  // A kind the catalogue does not know keeps the plain heading.
  "/reports/$kind": /^تقرير$/,
  "/schedule": /^الجدول الأسبوعي$/,
};

describe("the screens table", () => {
  // Path parameters filled in with a sample value.
  const address = (path: string) => "#" + path.replace(/\$[A-Za-z]+/g, "x1");

  it.each(SCREENS.map((screen) => [screen.path, screen.title] as const))("opens %s with its screen, titled %s", async (path, title) => {
    mount_page(address(path));
    const heading = await screen.findByRole("heading", { level: 1, name: HEADINGS[path] ?? title });
    expect(heading).toBeTruthy();
  });

  it("offers a manager one rail entry per screen with an icon, in table order", async () => {
    mount_page("#/");
    const rail = await screen.findByRole("complementary", { name: "القائمة الرئيسية" });
    await within(rail).findByText(MANAGER.full_name);
    const with_icon = SCREENS.filter((row) => "icon" in row).map((row) => row.title);
    expect(within(rail).getAllByRole("link").map((link) => link.textContent)).toEqual(with_icon);
  });
});

describe("a screen that opens with its lists", () => {
  // The group's course, drawn in the catalogue's row and on the timetable's block.
  const GROUPS = [group({ course_name: "برمجة بايثون" })];

  it.each([
    ["#/catalog", "الدورات والمجموعات", "لا توجد مجموعات بعد"],
    ["#/schedule", "الجدول الأسبوعي", null],
  ])("%s is drawn once its groups are read, never empty before them", async (address, heading, empty_text) => {
    let answer: (groups: unknown) => void = () => {};
    bridge.answer({
      catalog_lists: () => catalog({ rooms: [room()] }),
      groups_list: () => new Promise((resolve) => (answer = resolve)),
    });
    mount_page(address);
    await waitFor(() => expect(bridge.names()).toContain("groups_list"));
    await waitFor(() => expect(bridge.names()).toContain("catalog_lists"));
    // The screen's code and the other list are in; the groups are still on their way.
    await new Promise((settle) => setTimeout(settle, 50));
    expect(screen.queryByRole("heading", { level: 1, name: heading })).toBeNull();
    answer(GROUPS);
    await screen.findByRole("heading", { level: 1, name: heading });
    expect(screen.getAllByText("برمجة بايثون").length).toBeGreaterThan(0);
    if (empty_text) expect(screen.queryByText(empty_text)).toBeNull();
  });

  it("opens its screen all the same when a list is refused", async () => {
    bridge.answer({
      catalog_lists: () => catalog(),
      groups_list: () => {
        throw refusal("internal", "تعذّر القراءة.");
      },
    });
    mount_page("#/catalog");
    expect(await screen.findByRole("heading", { level: 1, name: "الدورات والمجموعات" })).toBeTruthy();
  });
});

describe("a screen's clock times", () => {
  afterEach(() => set_time_format("24h"));
  // 09:30 UTC, 11:30 at the centre; and a group's hours across noon.
  const paid = receipt({ issued_at: "2026-03-10T09:30:00.000Z" });
  const morning = group({ slots: [{ weekday: 0, start: "10:00", end: "12:00", room_id: "r1" }] });
  const clock = (format: TimeFormat) => format_time("11:30", format);
  const hours = (format: TimeFormat) => format_time_range("10:00", "12:00", format);
  const cases: Array<[string, Record<string, Handler>, string | null, (format: TimeFormat) => string]> = [
    ["#/", { home: () => home_dashboard({ recent_receipts: [paid] }) }, null, clock],
    ["#/finance", { receipts_list: () => [paid] }, null, clock],
    ["#/students/s1", { student_get: () => profile({ timeline: [{ kind: "payment", at: paid.issued_at, serial: paid.serial, amount: paid.amount, method: "cash" }] }) }, "السجل", clock],
    ["#/enroll?student=s1", { groups_list: () => [morning], catalog_lists: () => ({ ...catalog({ rooms: [room()] }), fee_items: [], discount_types: [] }) }, null, hours],
  ];

  // The shell sets the centre's format once the signed-in record arrives, or after the settings are
  // saved; a screen already drawn redraws its times in it.
  it.each(cases)("%s redraws its times when the page-wide format changes", async (address, handlers, tab, shown) => {
    bridge.answer(handlers);
    mount_page(address);
    if (tab) await userEvent.click(await screen.findByRole("tab", { name: tab }));
    const main = await screen.findByRole("main");
    await waitFor(() => expect(main.textContent).toContain(shown("24h")));
    act(() => set_time_format("12h"));
    expect(main.textContent).toContain(shown("12h"));
  });
});
