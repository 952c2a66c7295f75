import { beforeEach, describe, expect, it } from "vitest";
import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { install_fake_bridge, type FakeBridge } from "../../test/fake_bridge";
import { mount_page } from "../../test/mount";
import { home_dashboard, list_row, MANAGER, profile, receipt, signed_in } from "../../test/records";
import { due_phrase, first_name, greeting } from "./HomeScreen";

let bridge: FakeBridge;
const ROWS = [
  list_row({ id: "s3", student_no: 1003, full_name: "منى سالم", balance: 12_500, active_enrollments: 2 }),
  list_row({ id: "s2", student_no: 1002, full_name: "سالم علي", balance: -50_000 }),
  list_row({ id: "s1", student_no: 1001, full_name: "سالمة أحمد", balance: 0 }),
];

beforeEach(() => {
  bridge = install_fake_bridge({
    ...signed_in(),
    students_search: ({ q }) => (String(q).includes("سالم") ? ROWS : []),
    student_get: ({ id }) => profile({ student: { ...profile().student, id: String(id), full_name: "سالم علي" } }),
  });
});

const searches = () => bridge.calls.filter((call) => call.cmd === "students_search").map((call) => call.args.q);
const box = () => screen.getByRole<HTMLInputElement>("searchbox");

describe("the student search", () => {
  it("waits for typing to settle, sends nothing for spaces, and closes at once when the text is blank", async () => {
    const user = userEvent.setup();
    mount_page("#/");
    await waitFor(() => expect(document.activeElement).toBe(box()));
    await user.type(box(), "   ");
    expect(screen.queryByRole("listbox")).toBeNull();
    await user.clear(box());
    await user.type(box(), "سالم");
    expect(screen.getByRole("combobox").getAttribute("aria-expanded")).toBe("true");
    await waitFor(() => expect(screen.getAllByRole("option")).toHaveLength(3));
    // One read for the settled text, none for the keystrokes on the way or for the spaces.
    expect(searches()).toEqual(["سالم"]);
    await user.clear(box());
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("shows each row's phone, number, courses and balance", async () => {
    const user = userEvent.setup();
    mount_page("#/");
    await user.type(await screen.findByRole("searchbox"), "سالم");
    const rows = await screen.findAllByRole("option");
    expect(rows.map((row) => row.querySelector(".ssearch__main small")!.textContent)).toEqual([
      "091 234 5678 · رقم 1003 · 2 دورة نشطة", "091 234 5678 · رقم 1002", "091 234 5678 · رقم 1001",
    ]);
    expect(rows.map((row) => row.querySelector(".ssearch__main > span:last-child")!.textContent)).toEqual([
      "عليه 12.500", "له 50.000", "لا مستحقات",
    ]);
  });

  it("moves through the rows with the arrows, stopping at both ends, and opens the chosen profile with Enter", async () => {
    const user = userEvent.setup();
    mount_page("#/");
    await user.type(await screen.findByRole("searchbox"), "سالم");
    await screen.findAllByRole("option");
    const selected = () => screen.getAllByRole("option").findIndex((row) => row.getAttribute("aria-selected") === "true");
    expect(selected()).toBe(0);
    await user.keyboard("{ArrowUp}");
    expect(selected()).toBe(0);
    await user.keyboard("{ArrowDown}{ArrowDown}{ArrowDown}");
    expect(selected()).toBe(2);
    await user.keyboard("{ArrowUp}{Enter}");
    await waitFor(() => expect(window.location.hash).toBe("#/students/s2"));
    expect(await screen.findByRole("heading", { level: 1, name: "سالم علي" })).toBeTruthy();
  });

  it("chooses only a row found for the text now in the box: an early Enter waits for it, a click on an older row does nothing", async () => {
    let answer_phone: (rows: unknown[]) => void = () => undefined;
    bridge.answer({
      students_search: ({ q }) =>
        String(q) === "0913"
          ? new Promise((resolve) => (answer_phone = resolve))
          : String(q).includes("سالم") ? ROWS : [],
    });
    const user = userEvent.setup();
    mount_page("#/");
    await user.type(await screen.findByRole("searchbox"), "سالم");
    await waitFor(() => expect(screen.getAllByRole("option")).toHaveLength(3));
    // Another student's phone: until it settles, the rows on screen are those of "سالم", and a
    // click on one of them does nothing.
    fireEvent.change(box(), { target: { value: "0913" } });
    const older = screen.getAllByRole("option");
    expect(older[0].getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(within(older[0]).getByRole("button", { name: /منى سالم/ }));
    expect(window.location.hash).toBe("#/");
    // Enter at once chooses nothing of theirs.
    fireEvent.keyDown(box(), { key: "Enter" });
    expect(window.location.hash).toBe("#/");
    // The Enter settled the text at once; its rows arrive and the first of them is chosen.
    await waitFor(() => expect(searches()).toContain("0913"));
    answer_phone([list_row({ id: "s9", student_no: 1009, full_name: "ريم خالد", phone: "+218913000111" })]);
    await waitFor(() => expect(window.location.hash).toBe("#/students/s9"));
  });

  it("does nothing for an early Enter whose text finds nobody", async () => {
    const user = userEvent.setup();
    mount_page("#/");
    await user.type(await screen.findByRole("searchbox"), "سالم");
    await waitFor(() => expect(screen.getAllByRole("option")).toHaveLength(3));
    await user.clear(box());
    await user.type(box(), "زكريا{Enter}");
    await screen.findByText("لا يوجد طالب بهذا الاسم أو الرقم.");
    expect(window.location.hash).toBe("#/");
    expect(box().value).toBe("زكريا");
  });

  it("offers a new student when nothing matches, and Enter there does nothing", async () => {
    const user = userEvent.setup();
    mount_page("#/");
    await user.type(await screen.findByRole("searchbox"), "زكريا");
    await screen.findByText("لا يوجد طالب بهذا الاسم أو الرقم.");
    await user.keyboard("{Enter}");
    expect(box().value).toBe("زكريا");
    await user.click(screen.getByRole("button", { name: "تسجيل طالب جديد" }));
    expect(await screen.findByRole("heading", { name: "طالب جديد" })).toBeTruthy();
    expect(box().value).toBe("");
  });

  it("clears with Escape and takes the focus back with Ctrl+K, its text selected", async () => {
    const user = userEvent.setup();
    mount_page("#/");
    await user.type(await screen.findByRole("searchbox"), "سالم");
    await user.keyboard("{Escape}");
    expect(box().value).toBe("");
    await user.type(box(), "علي");
    box().blur();
    fireEvent.keyDown(window, { key: "K", ctrlKey: true });
    expect(document.activeElement).toBe(box());
    expect([box().selectionStart, box().selectionEnd]).toEqual([0, 3]);
  });

  it("starts a payment on the row's student from its action", async () => {
    const user = userEvent.setup();
    mount_page("#/");
    await user.type(await screen.findByRole("searchbox"), "سالم");
    const first = (await screen.findAllByRole("option"))[0];
    await user.click(within(first).getByRole("button", { name: "قبض" }));
    const dialog = await screen.findByRole("dialog", { name: "قبض دفعة" });
    expect(within(dialog).getByText("سالم علي")).toBeTruthy();
    expect(box().value).toBe("");
  });
});

describe("the home screen", () => {
  it("greets by the hour in Tripoli and by the first name", () => {
    expect(greeting(new Date("2026-03-10T09:59:00Z"))).toBe("صباح الخير");
    expect(greeting(new Date("2026-03-10T10:00:00Z"))).toBe("مساء الخير");
    expect(first_name("سالم الورفلي")).toBe("سالم");
    expect(first_name("سالم")).toBe("سالم");
  });

  it.each([
    [1, "2026-03-09", "متأخر يوماً واحداً"],
    [2, "2026-03-08", "متأخر يومين"],
    [5, "2026-03-05", "متأخر 5 أيام"],
    [11, "2026-02-27", "متأخر 11 يوماً"],
    [100, "2025-12-01", "متأخر 100 يوم"],
    [0, "2026-03-10", "مستحق اليوم"],
    [0, "2026-03-12", "مستحق قريباً"],
  ])("phrases a due %i days late on %s as %s", (days, date, phrase) => {
    expect(due_phrase(days, date, "2026-03-10")).toBe(phrase);
  });

  it("offers a receptionist only the quick actions the role holds", async () => {
    bridge.answer({
      auth_current: () => ({ ...MANAGER, role: "receptionist", permissions: ["enroll.create", "payments.take", "students.create"] }),
    });
    mount_page("#/");
    const quick = await screen.findByRole("navigation", { name: "إجراءات سريعة" });
    await waitFor(() => expect(within(quick).getAllByRole("button")).toHaveLength(3));
    expect(within(quick).getAllByRole("button").map((b) => [b.querySelector("b")!.textContent, b.hasAttribute("data-primary")])).toEqual([
      ["تسجيل في دورة", true], ["قبض دفعة", true], ["طالب جديد", false],
    ]);
  });

  it("shows the day: sessions by state, the till, four dues and a link to all, three receipts", async () => {
    const due = (n: number) => ({
      student_id: `s${n}`, student_name: `طالب ${n}`, label: "القسط 1", amount: n * 1000, due_date: "2026-01-01", days_late: n, frieze: ["overdue" as const],
    });
    bridge.answer({
      home: () =>
        home_dashboard({
          sessions: [
            { group_id: "g1", group_name: "أ", course_name: "إنجليزي", start: "08:00", end: "10:00", room_name: "", instructor_name: "نوري", students: 2, state: "done" },
            { group_id: "g2", group_name: "ب", course_name: "رياضيات", start: "10:00", end: "12:00", room_name: "القاعة 1", instructor_name: "", students: 1, state: "now" },
            { group_id: "g3", group_name: "ج", course_name: "حاسوب", start: "16:00", end: "18:00", room_name: "Lab", instructor_name: "هدى", students: 11, state: "upcoming" },
          ],
          cash: { cash: 450_000, transfer: 0, receipts: 3, expenses: 10_000 },
          dues: [1, 2, 3, 4, 5].map(due),
          recent_receipts: [receipt({ id: "r1", serial: "A-1", status: "void" }), receipt({ id: "r2", serial: "A-2" }), receipt({ id: "r3", serial: "A-3" }), receipt({ id: "r4", serial: "A-4" })],
        }),
    });
    bridge.answer({ receipt_get: ({ id }) => receipt({ id: String(id) }) });
    mount_page("#/");
    await waitFor(() => expect(document.querySelectorAll(".sessions__row[data-state]")).toHaveLength(3));
    expect([...document.querySelectorAll(".sessions__state")].map((el) => el.textContent)).toEqual(["انتهت", "جارية الآن", ""]);
    expect(document.querySelectorAll(".sessions__what small")[1].textContent).toBe("القاعة 1 ·  · طالب واحد");
    expect([...document.querySelectorAll(".till strong")].map((el) => el.textContent)).toEqual(["450.000د.ل", "0.000د.ل"]);
    expect(screen.getByRole("heading", { name: /خزينة اليوم/ }).textContent).toBe("خزينة اليوم 3 إيصالات");
    expect(document.querySelectorAll(".dues__row")).toHaveLength(4);
    expect(screen.getByRole("link", { name: "عرض كل المتأخرين (5)" }).getAttribute("href")).toBe("/#/students");
    const stubs = document.querySelectorAll(".stubs .zv-stub");
    expect(stubs).toHaveLength(3);
    expect(stubs[0].textContent).toContain("ملغى");
    fireEvent.click(stubs[1]);
    expect(await screen.findByRole("dialog", { name: "إيصال A-000007" })).toBeTruthy();
    expect(bridge.calls.find((call) => call.cmd === "receipt_get")!.args).toEqual({ id: "r2" });
  });
});
