import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { install_fake_bridge, refusal, type FakeBridge } from "../../test/fake_bridge";
import { mount_page } from "../../test/mount";
import { CENTER, MANAGER, signed_in } from "../../test/records";
import { center_days_back, format_long_date, today_local } from "../../lib/format";
import { current_time_format, set_time_format } from "../../lib/time_format";
import type { CenterView, PermissionCatalog, PermissionKey, SignedInUser, StaffUserRow } from "../../lib/types";
import { filter_is_active, group_by_day, initial_filters, log_day_heading, log_query_of, type LogEntry } from "./activity";
import { effective_permission_set, group_state, set_keys } from "./permission_edit";
import { change_set, with_first_phone } from "./settings_copy";

let bridge: FakeBridge;
const user = userEvent.setup();
const sent = (cmd: string) => bridge.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
const toasts = () => screen.getByRole("status").textContent ?? "";
const view = (fields: Partial<CenterView> = {}): CenterView => ({ ...(CENTER as CenterView), time_format: "24h", ...fields });

afterEach(() => set_time_format("24h"));

describe("the settings' change set", () => {
  it.each([
    ["nothing changed", view(), view(), {}],
    ["a local phone, stored form", view(), view({ phones: ["0912345679"] }), { phones: ["+218912345679"] }],
    ["a phone that does not read, as typed", view(), view({ phones: ["12345"] }), { phones: ["12345"] }],
    ["the first phone only; the others stay", view({ phones: ["+218912345678", "+218922222222"] }), view({ phones: ["0913333333", "+218922222222"] }), { phones: ["+218913333333", "+218922222222"] }],
    ["a removed logo", view({ logo_data_url: "data:image/png;base64,AA" }), view({ logo_data_url: undefined }), { logo_data_url: undefined }],
    ["a cleared address", view({ address: "شارع" }), view({ address: "" }), { address: "" }],
    ["an address typed and cleared", view({ address: undefined }), view({ address: "" }), {}],
    ["billing whole", view(), view({ billing: { first_month_mode: "prorate_days", default_refund_policy: "ask" } }), { billing: { first_month_mode: "prorate_days", default_refund_policy: "ask" } }],
  ])("%s", (_, stored, copy, expected) => {
    const changes = change_set(stored, copy);
    expect(changes).toEqual(expected);
    expect(Object.keys(changes)).toEqual(Object.keys(expected));
  });

  it("clears the phone of a centre with one phone to none, and keeps the others' place", () => {
    expect(with_first_phone(["+218912345678"], "")).toEqual([]);
    expect(with_first_phone(["+218912345678", "+218922222222"], "")).toEqual(["", "+218922222222"]);
  });
});

describe("the settings screen", () => {
  const as = (user: SignedInUser) => {
    bridge = install_fake_bridge({
      ...signed_in(user),
      prefs_set: ({ patch }) => patch,
      center_save: ({ patch }) => ({ ...CENTER, ...(patch as object) }),
      log_users: () => [],
      log_query: () => ({ entries: [], has_more: false }),
    });
    mount_page("#/settings");
  };
  const clerk = (...permissions: PermissionKey[]): SignedInUser => ({ ...MANAGER, id: "u2", role: "accountant", permissions });

  it("offers only the tabs the user's keys open, the first one open", async () => {
    as(clerk("settings.modules"));
    await screen.findByRole("tab", { name: "السياسات" });
    expect(screen.getAllByRole("tab").map((tab) => tab.textContent)).toEqual(["السياسات"]);
    await user.selectOptions(screen.getByLabelText("الاسترجاع عند الانسحاب"), "percent");
    await user.click(screen.getByRole("button", { name: "حفظ التغييرات" }));
    await waitFor(() => expect(sent("center_save")).toEqual([{ patch: { billing: { first_month_mode: "full", default_refund_policy: "percent" } } }]));
    expect(sent("prefs_set")).toEqual([]);
  });

  it("opens a user holding only the log on the log, without a save button", async () => {
    as(clerk("log.view"));
    await screen.findByText("لا عمليات في هذه الفترة");
    expect(screen.getAllByRole("tab").map((tab) => tab.textContent)).toEqual(["سجل النشاط"]);
    expect(screen.queryByRole("button", { name: "حفظ التغييرات" })).toBeNull();
  });

  it.each([
    ["a manager", MANAGER, 1],
    ["a user without the log", clerk("settings.modules"), 0],
  ] as const)("asks for the log's first page as the screen opens for %s", async (_, who, asked) => {
    as(who);
    await screen.findAllByRole("tab");
    await waitFor(() => expect(sent("log_query")).toHaveLength(asked));
    if (asked === 0) return;
    expect(sent("log_query")[0]).toEqual({ query: log_query_of(initial_filters()) });
    // Chosen later, the tab shows that page without asking for it again.
    await user.click(screen.getByRole("tab", { name: "سجل النشاط" }));
    await screen.findByText("لا عمليات في هذه الفترة");
    expect(sent("log_query")).toHaveLength(1);
  });

  it("saves a clock format alone, and every time on the page follows at once", async () => {
    as(MANAGER);
    await user.click(await screen.findByRole("tab", { name: "الطباعة" }));
    const save = screen.getByRole<HTMLButtonElement>("button", { name: "حفظ التغييرات" });
    expect(save.disabled).toBe(true);
    await user.click(screen.getByRole("button", { name: /^12 ساعة/ }));
    expect(save.disabled).toBe(false);
    await user.click(save);
    await waitFor(() => expect(toasts()).toContain("تم حفظ الإعدادات."));
    expect(sent("prefs_set")).toEqual([{ patch: { time_format: "12h" } }]);
    expect(sent("center_save")).toEqual([]);
    expect(current_time_format()).toBe("12h");
  });

  it("applies a stored clock format when the centre save after it is refused, and shows the name error under the name", async () => {
    as(MANAGER);
    bridge.answer({ center_save: () => Promise.reject(refusal("validation", "اكتب اسم المركز.", "name")) });
    const name = await screen.findByLabelText("اسم المركز");
    await user.clear(name);
    await user.type(name, "مر");
    await user.click(screen.getByRole("tab", { name: "الطباعة" }));
    await user.click(screen.getByRole("button", { name: /^12 ساعة/ }));
    await user.click(screen.getByRole("button", { name: "حفظ التغييرات" }));
    await waitFor(() => expect(sent("center_save")).toHaveLength(1));
    expect(current_time_format()).toBe("12h");
    expect(toasts()).not.toContain("اكتب اسم المركز.");
    await user.click(screen.getByRole("tab", { name: "المركز والهوية" }));
    expect(screen.getByText("اكتب اسم المركز.")).toBeTruthy();
    // The next save sends the clock format again with the corrected name.
    await user.type(screen.getByLabelText("اسم المركز"), "كز النور");
    expect(screen.queryByText("اكتب اسم المركز.")).toBeNull();
  });
});

// --- the staff accounts

const CATALOG: PermissionCatalog = {
  groups: [
    {
      key: "finance",
      label: "المالية والخزينة",
      permissions: [
        { key: "expenses.view", label: "عرض المصروفات" },
        { key: "expenses.reverse", label: "عكس مصروف", hint: "يحتاج موافقة المدير دائماً.", needs_approval: true },
        { key: "opening.set", label: "إدخال رصيد البداية", hint: "لمدير النظام فقط.", manager_only: true },
      ],
    },
    { key: "log", label: "سجل النشاط", permissions: [{ key: "log.view", label: "عرض سجل النشاط" }] },
  ],
  roles: [
    { role: "manager", label: "مدير النظام", description: "كل شيء", grants: ["expenses.view", "expenses.reverse", "opening.set", "log.view"] },
    { role: "admin", label: "موظف إداري", description: "دون المال", grants: [] },
    { role: "accountant", label: "محاسب", description: "المال", grants: ["expenses.view", "expenses.reverse"] },
    { role: "receptionist", label: "استقبال", description: "الشباك", grants: ["expenses.view"] },
  ],
};
const finance = CATALOG.groups[0];

describe("a person's permissions", () => {
  it("keeps in the overrides only what differs from the role", () => {
    const dropped = set_keys(CATALOG, "receptionist", {}, ["expenses.view"], false);
    expect(dropped).toEqual({ "expenses.view": false });
    expect(set_keys(CATALOG, "receptionist", dropped, ["expenses.view"], true)).toEqual({});
    expect(set_keys(CATALOG, "receptionist", {}, ["log.view"], true)).toEqual({ "log.view": true });
  });

  it("never lets a non-manager hold a manager-only key, whatever is stored", () => {
    const held = effective_permission_set(CATALOG, "accountant", { "opening.set": true, "expenses.reverse": false });
    expect([...held]).toEqual(["expenses.view"]);
    expect(effective_permission_set(CATALOG, "manager", {}).size).toBe(4);
  });

  it.each([
    ["accountant", {}, { on: 2, total: 3, checked: true, indeterminate: false }],
    ["receptionist", {}, { on: 1, total: 3, checked: false, indeterminate: true }],
    ["admin", {}, { on: 0, total: 3, checked: false, indeterminate: false }],
    ["manager", {}, { on: 3, total: 3, checked: true, indeterminate: false }],
  ] as const)("counts the finance group of a %s", (role, overrides, state) => {
    expect(group_state(finance, role, effective_permission_set(CATALOG, role, overrides))).toEqual(state);
  });
});

describe("the staff accounts tab", () => {
  const row = (fields: Partial<StaffUserRow> = {}): StaffUserRow => ({
    id: "u2", full_name: "هدى الفيتوري", username: "huda", role: "receptionist", status: "active",
    permissions: ["expenses.view"], overrides: {}, ...fields,
  });
  beforeEach(() => {
    bridge = install_fake_bridge({
      ...signed_in(),
      permissions_catalog: () => CATALOG,
      staff_list: () => [row({ id: MANAGER.id, full_name: MANAGER.full_name, username: "salem", role: "manager", permissions: CATALOG.roles[0].grants }), row()],
      staff_save: ({ input }) => row(input as Partial<StaffUserRow>),
    });
  });
  const open_tab = async () => {
    mount_page("#/settings");
    await user.click(await screen.findByRole("tab", { name: "المستخدمون والصلاحيات" }));
    return screen.findByRole("table");
  };

  it("creates a receptionist with one key more, sending the password once and keeping it nowhere", async () => {
    await open_tab();
    await user.click(screen.getByRole("button", { name: "مستخدم جديد" }));
    const dialog = await screen.findByRole("dialog", { name: "مستخدم جديد" });
    expect(within(dialog).getByText("صلاحية واحدة مفعّلة")).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: "إضافة المستخدم" }));
    expect(within(dialog).getAllByRole("alert").map((alert) => alert.textContent)).toEqual([
      "اكتب الاسم الكامل.", "حروف إنجليزية وأرقام فقط، 3 على الأقل.", "8 أحرف على الأقل.",
    ]);
    await user.type(within(dialog).getByLabelText("الاسم الكامل"), " منى سالم ");
    await user.type(within(dialog).getByLabelText("اسم المستخدم"), " mona ");
    await user.type(within(dialog).getByLabelText("كلمة المرور"), "Mona-Desk-26");
    await user.type(within(dialog).getByLabelText("تأكيد كلمة المرور"), "Mona-Desk-26");
    await user.click(within(dialog).getByRole("button", { name: /سجل النشاط/ }));
    await user.click(within(dialog).getByRole("checkbox", { name: /عرض سجل النشاط/ }));
    expect(within(dialog).getByText(/معدّلة لهذا الشخص/)).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: "إضافة المستخدم" }));
    await waitFor(() => expect(toasts()).toContain("أُضيف المستخدم منى سالم."));
    expect(sent("staff_save")).toEqual([
      { input: { full_name: "منى سالم", username: "mona", role: "receptionist", overrides: { "log.view": true }, password: "Mona-Desk-26", status: "active" } },
    ]);
    expect(toasts()).not.toContain("Mona-Desk-26");
  });

  it("shows a refusal under the field it names and keeps the editor open", async () => {
    bridge.answer({ staff_save: () => Promise.reject(refusal("validation", "اسم المستخدم مستخدم من قبل.", "username")) });
    await open_tab();
    await user.click(screen.getByText("هدى الفيتوري"));
    const dialog = await screen.findByRole("dialog", { name: "صلاحيات هدى الفيتوري" });
    await user.click(within(dialog).getByRole("button", { name: "حفظ" }));
    expect(await within(dialog).findByText("اسم المستخدم مستخدم من قبل.")).toBeTruthy();
    expect(sent("staff_save")[0]).toEqual({
      input: { id: "u2", full_name: "هدى الفيتوري", username: "huda", role: "receptionist", overrides: {}, status: "active" },
    });
  });

  it("drops the session when the manager's own account is stopped, so that the sign-in form shows", async () => {
    bridge.answer({ staff_save: () => Promise.reject(refusal("forbidden", "هذا الحساب موقوف. تواصل مع مدير المركز.")) });
    await open_tab();
    await user.click(within(screen.getByRole("table")).getByText(MANAGER.full_name));
    const dialog = await screen.findByRole("dialog", { name: `صلاحيات ${MANAGER.full_name}` });
    await user.click(within(dialog).getByRole("button", { name: "موقوف" }));
    bridge.answer({ auth_current: () => null });
    await user.click(within(dialog).getByRole("button", { name: "حفظ" }));
    await waitFor(() => expect(toasts()).toContain("هذا الحساب موقوف. تواصل مع مدير المركز."));
    expect(await screen.findByRole("button", { name: "دخول" })).toBeTruthy();
  });
});

// --- the activity log

const entry = (id: string, at: string, fields: Partial<LogEntry> = {}): LogEntry => ({
  id, at, user_id: "m1", user_name: "سالم الورفلي", action: "center.update", category: "settings", summary_ar: `عملية ${id}`,
  entity: null, entity_id: null, approved_by: null, approval_reason: null, ...fields,
});

describe("the activity log's filters", () => {
  it("sends only what narrows the log", () => {
    const filters = initial_filters();
    expect(log_query_of(filters)).toEqual({ from: center_days_back(6), to: today_local(), limit: 100 });
    expect(log_query_of({ ...filters, period: "month", user: "system", category: "pay", approved_only: true, text: "  ٥٠ ريال " })).toEqual({
      from: center_days_back(29), to: today_local(), user_id: "system", category: "pay", approved_only: true, text: "٥٠ ريال", limit: 100,
    });
    expect(log_query_of({ ...filters, period: "range", from: "", to: "" })).toEqual({ limit: 100 });
    expect(filter_is_active({ ...filters, text: "   " })).toBe(false);
    expect(filter_is_active({ ...filters, period: "today" })).toBe(false);
  });

  it("groups rows by the centre's day, a later page joining the day it continues", () => {
    const rows = [entry("3", "2026-12-13T22:30:00.000Z"), entry("2", "2026-12-13T21:30:00.000Z"), entry("1", "2026-12-13T08:00:00.000Z")];
    expect(group_by_day(rows).map((group) => [group.day, group.rows.map((row) => row.id)])).toEqual([
      ["2026-12-14", ["3"]],
      ["2026-12-13", ["2", "1"]],
    ]);
    expect(log_day_heading(today_local())).toBe("اليوم");
    expect(log_day_heading(center_days_back(1))).toBe("أمس");
    expect(log_day_heading("2026-03-09")).toBe(format_long_date("2026-03-09T12:00:00+02:00"));
    expect(log_day_heading("2026-03-09")).toMatch(/ 9 مارس 2026$/);
  });

  it("pages back from the last row shown, and marks the count while more remain", async () => {
    const first = Array.from({ length: 100 }, (_, i) => entry(`b${String(999 - i)}`, new Date().toISOString()));
    bridge = install_fake_bridge({
      ...signed_in(),
      log_users: () => [{ id: "u2", full_name: "هدى" }],
      log_query: ({ query }) =>
        (query as { before_id?: string }).before_id ? { entries: [entry("a1", new Date().toISOString(), { user_name: null, approved_by: "سالم", approval_reason: "تصحيح" })], has_more: false } : { entries: first, has_more: true },
    });
    mount_page("#/settings");
    await user.click(await screen.findByRole("tab", { name: "سجل النشاط" }));
    const count = () => document.querySelector(".log__count")?.textContent;
    await waitFor(() => expect(count()).toBe("100+ عملية"));
    expect(within(screen.getByLabelText("المستخدم")).getAllByRole("option").map((o) => o.textContent)).toEqual(["الجميع", "هدى", "تلقائي (النظام)"]);
    await user.click(screen.getByRole("button", { name: "عرض عمليات أقدم" }));
    await waitFor(() => expect(count()).toBe("101 عملية"));
    expect(sent("log_query")[1]).toEqual({ query: { ...log_query_of(initial_filters()), before_id: "b900" } });
    expect(screen.getByText(/تلقائي \(النظام\) · الإعدادات · بموافقة سالم «تصحيح»/)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "عرض عمليات أقدم" })).toBeNull();
  });
});
