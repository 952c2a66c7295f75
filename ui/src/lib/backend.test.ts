import { beforeEach, describe, expect, it } from "vitest";
import { NativeBackend, SIGN_IN_FIRST } from "./backend";
import { is_ui_error, UiError } from "./bridge";
import { install_fake_bridge, refusal, type FakeBridge } from "../test/fake_bridge";
import type { EnrollIn } from "./types";

const APPROVAL = { manager_username: "boss", manager_password: "pw", reason: "خصم الإخوة" };
const ENROLLMENT = { student_id: "s", group_id: "g", plan: "full", fee_items: [] } as const satisfies EnrollIn;
const LISTS = { courses: [{ id: "c" }], rooms: [{ id: "r" }], fee_items: [], discount_types: [], instructors: [{ id: "i" }] };
const PROFILE = {
  name: "مركز النور", city: "طرابلس", phones: [], accent_primary: "#1f4fa3", digits: "western",
  show_zero_decimals: true, billing: { first_month_mode: "full", default_refund_policy: "ask" },
  printers: { receipt_paper: "58mm" }, logo_data_url: "data:image/png;base64,AAAA",
};

let bridge: FakeBridge;
let backend: NativeBackend;

beforeEach(() => {
  bridge = install_fake_bridge();
  backend = new NativeBackend();
});

describe("argument objects", () => {
  // Renamed keys, nulls for absent optional values, and records under `input`.
  it.each([
    ["listStudents()", (b: NativeBackend) => b.listStudents(), "students_list", { owing: false }],
    ["listStudents(owing)", (b: NativeBackend) => b.listStudents({ status: "owing" }), "students_list", { owing: true }],
    ["listGroups()", (b: NativeBackend) => b.listGroups(), "groups_list", { status: null }],
    ["listGroups(open)", (b: NativeBackend) => b.listGroups({ status: "open" }), "groups_list", { status: "open" }],
    ["listReceipts({date})", (b: NativeBackend) => b.listReceipts({ date: "2026-01-02" }), "receipts_list", { date: "2026-01-02", studentId: null }],
    ["listReceipts({student_id})", (b: NativeBackend) => b.listReceipts({ student_id: "s1" }), "receipts_list", { date: null, studentId: "s1" }],
    ["listTransfers()", (b: NativeBackend) => b.listTransfers(), "transfers_list", { from: null, to: null }],
    ["listExpenses({from})", (b: NativeBackend) => b.listExpenses({ from: "2026-01-01" }), "expenses_list", { from: "2026-01-01", to: null }],
    ["checkDuplicates", (b: NativeBackend) => b.checkDuplicates({ full_name: "علي", phone: "091" }), "student_check_duplicates", { fullName: "علي", phone: "091" }],
    ["searchStudents", (b: NativeBackend) => b.searchStudents("علي"), "students_search", { q: "علي" }],
    ["paymentPreview", (b: NativeBackend) => b.paymentPreview("s1", 0), "payment_preview", { studentId: "s1", amount: 0 }],
    ["resetStaffPassword", (b: NativeBackend) => b.resetStaffPassword("u1", "secret123"), "staff_reset_password", { id: "u1", new_password: "secret123" }],
    ["lockThrough", (b: NativeBackend) => b.lockThrough("2026-01-31"), "period_lock_through", { through: "2026-01-31" }],
    ["reverseExpense(id)", (b: NativeBackend) => b.reverseExpense("e1"), "expense_reverse", { id: "e1", approval: null }],
    ["reopenDay(date, approval)", (b: NativeBackend) => b.reopenDay("2026-01-02", APPROVAL), "period_reopen", { date: "2026-01-02", approval: APPROVAL }],
    ["voidReceipt(id)", (b: NativeBackend) => b.voidReceipt("p1"), "receipt_void", { id: "p1", approval: null }],
    ["enrollCommit(input)", (b: NativeBackend) => b.enrollCommit(ENROLLMENT), "enroll_commit", { input: ENROLLMENT, approval: null }],
    ["setGroupStatus(id, status)", (b: NativeBackend) => b.setGroupStatus("g", "open"), "group_set_status", { id: "g", status: "open", reason: null }],
    ["cashClosePreview(date)", (b: NativeBackend) => b.cashClosePreview("2026-01-02"), "cash_close_preview", { date: "2026-01-02", money_account_id: null }],
    ["cashCloseCommit", (b: NativeBackend) => b.cashCloseCommit("2026-01-02", 1500, "", "a1"), "cash_close_commit", { date: "2026-01-02", counted: 1500, note: "", money_account_id: "a1" }],
    ["createFirstManager", (b: NativeBackend) => b.createFirstManager({ full_name: "م", username: "admin", password: "p" }), "setup_create_manager", { input: { full_name: "م", username: "admin", password: "p" } }],
    ["login", (b: NativeBackend) => b.login(" admin ", "pw"), "auth_login", { username: " admin ", password: "pw" }],
    ["report", (b: NativeBackend) => b.report("daily_cash", { date: "2026-01-02" }), "report_run", { kind: "daily_cash", params: { date: "2026-01-02" } }],
    ["activityLog", (b: NativeBackend) => b.activityLog({ before_id: "5" }), "log_query", { query: { before_id: "5" } }],
    ["currentUser", (b: NativeBackend) => b.currentUser(), "auth_current", {}],
  ] as const)("%s", async (_, call, cmd, args) => {
    bridge.answer({ [cmd]: () => null });
    await call(backend);
    expect(bridge.calls).toEqual([{ cmd, args }]);
  });

  it("drops the result of logout", async () => {
    bridge.answer({ auth_logout: () => "ignored" });
    await expect(backend.logout()).resolves.toBeUndefined();
  });
});

describe("the shared catalogue read", () => {
  it("serves lists that start together from one read", async () => {
    bridge.answer({ catalog_lists: () => LISTS });
    const [courses, rooms, instructors] = await Promise.all([backend.listCourses(), backend.listRooms(), backend.listInstructors()]);
    expect([courses, rooms, instructors]).toEqual([LISTS.courses, LISTS.rooms, LISTS.instructors]);
    await backend.listFeeItems();
    expect(bridge.names()).toEqual(["catalog_lists"]);
  });

  // Each save with a record named as given.
  const SAVES = {
    saveCourse: (b: NativeBackend, name: string) => b.saveCourse({ name, pricing_type: "fixed", default_price: 0 }),
    saveRoom: (b: NativeBackend, name: string) => b.saveRoom({ name, capacity: 20 }),
    saveInstructor: (b: NativeBackend, name: string) => b.saveInstructor({ full_name: name, phone: "0912345678" }),
  };

  it.each(["saveCourse", "saveRoom", "saveInstructor"] as const)("is read again after %s succeeds, not after it fails", async (method) => {
    const cmd = { saveCourse: "course_save", saveRoom: "room_save", saveInstructor: "instructor_save" }[method];
    bridge.answer({ catalog_lists: () => LISTS, [cmd]: () => { throw refusal("validation", "اكتب الاسم.", "name"); } });
    await backend.listRooms();
    await expect(SAVES[method](backend, "")).rejects.toBeInstanceOf(UiError);
    await backend.listRooms();
    expect(bridge.names()).toEqual(["catalog_lists", cmd]);

    bridge.answer({ [cmd]: () => ({ id: "x" }) });
    await SAVES[method](backend, "قاعة 1");
    await backend.listRooms();
    expect(bridge.names()).toEqual(["catalog_lists", cmd, cmd, "catalog_lists"]);
  });

  it("does not keep a failed read", async () => {
    bridge.answer({ catalog_lists: () => { throw refusal("forbidden", "ليست لديك صلاحية: عرض الدورات."); } });
    await expect(backend.listCourses()).rejects.toBeInstanceOf(UiError);
    bridge.answer({ catalog_lists: () => LISTS });
    expect(await backend.listCourses()).toEqual(LISTS.courses);
    expect(bridge.names()).toEqual(["catalog_lists", "catalog_lists"]);
  });

  it("is forgotten when the whole cache is dropped", async () => {
    bridge.answer({ catalog_lists: () => LISTS });
    await backend.listCourses();
    backend.dropCatalog();
    await backend.listCourses();
    expect(bridge.names()).toEqual(["catalog_lists", "catalog_lists"]);
  });
});

describe("centre and session", () => {
  it("fills in the default centre, named from app_info, before one is stored", async () => {
    bridge.answer({ center_get: () => null, app_info: () => ({ center_name: "معهد الفجر", needs_setup: true }) });
    expect(await backend.center()).toEqual({
      name: "معهد الفجر", city: "", phones: [], accent_primary: "#a8231c", digits: "western", show_zero_decimals: true,
      billing: { first_month_mode: "full", default_refund_policy: "ask" }, printers: { receipt_paper: "80mm" },
      time_format: "24h",
    });
    bridge.answer({ app_info: () => ({ center_name: null }) });
    expect((await backend.center("12h")).name).toBe("");
  });

  it("refuses a session with nobody signed in", async () => {
    bridge.answer({ auth_current: () => null, prefs_get: () => ({}) });
    const error = await backend.session().catch((e: unknown) => e);
    expect(is_ui_error(error) && error.error).toEqual({ code: "forbidden", message_ar: SIGN_IN_FIRST });
    expect(bridge.names()).not.toContain("center_get");
  });

  it("joins the user with the centre and the stored clock format", async () => {
    const user = { id: "u", full_name: "سالم", username: "salem", role: "admin", permissions: ["students.view"] };
    bridge.answer({ auth_current: () => user, prefs_get: () => ({ time_format: "12h" }), center_get: () => PROFILE, app_info: () => ({}) });
    expect(await backend.session()).toEqual({ user, center: { ...PROFILE, time_format: "12h" } });
  });
});

describe("updateCenter", () => {
  beforeEach(() => {
    bridge.answer({
      prefs_set: (args) => ({ time_format: (args.patch as { time_format: string }).time_format }),
      prefs_get: () => ({ time_format: "12h" }),
      center_save: () => PROFILE,
      center_get: () => PROFILE,
      app_info: () => ({ center_name: null }),
    });
  });

  it("writes only the preference when only the clock format changes", async () => {
    const view = await backend.updateCenter({ time_format: "12h" });
    expect(bridge.names()).toEqual(["prefs_set", "center_get", "app_info"]);
    expect(bridge.calls[0].args).toEqual({ patch: { time_format: "12h" } });
    expect(view.time_format).toBe("12h");
  });

  it("sends an absent logo as the empty text that removes it", async () => {
    await backend.updateCenter({ logo_data_url: null });
    expect(bridge.calls[0]).toEqual({ cmd: "center_save", args: { patch: { logo_data_url: "" } } });
    expect(bridge.names().slice(1)).toEqual(["prefs_get", "center_get", "app_info"]);
    bridge.calls.length = 0;
    await backend.updateCenter({ name: "مركز", logo_data_url: undefined });
    expect(bridge.calls[0].args).toEqual({ patch: { name: "مركز", logo_data_url: "" } });
  });

  it("leaves the logo alone when the change does not name it", async () => {
    await backend.updateCenter({ name: "مركز جديد" });
    expect(bridge.calls[0].args).toEqual({ patch: { name: "مركز جديد" } });
  });

  it("writes the preference before the centre and keeps it when the centre save fails", async () => {
    bridge.answer({ center_save: () => { throw refusal("validation", "اكتب اسم المركز.", "name"); } });
    const error = await backend.updateCenter({ time_format: "24h", name: "م" }).catch((e: unknown) => e);
    expect(is_ui_error(error) && error.error.field).toBe("name");
    expect(bridge.names()).toEqual(["prefs_set", "center_save"]);
  });

  it("sends nothing to the centre when the preference write fails", async () => {
    bridge.answer({ prefs_set: () => { throw refusal("forbidden", "ليست لديك صلاحية."); } });
    await expect(backend.updateCenter({ time_format: "12h", name: "مركز" })).rejects.toBeInstanceOf(UiError);
    expect(bridge.names()).toEqual(["prefs_set"]);
  });

  it("treats a failed preference read as no clock format", async () => {
    bridge.answer({ prefs_get: () => { throw "state not managed"; } });
    expect((await backend.updateCenter({ city: "مصراتة" })).time_format).toBe("24h");
  });
});
