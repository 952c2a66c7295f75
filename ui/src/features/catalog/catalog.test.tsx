import { beforeEach, describe, expect, it } from "vitest";
import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { install_fake_bridge, refusal, type FakeBridge } from "../../test/fake_bridge";
import { mount_page } from "../../test/mount";
import { catalog, course, group, instructor, room, signed_in } from "../../test/records";
import { today_local } from "../../lib/format";
import type { GroupConflict } from "../../lib/types";
import { CONFLICT_SETTLE_MS } from "./GroupDialog";

let bridge: FakeBridge;
const user = userEvent.setup();
const sent = (cmd: string) => bridge.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
const toasts = () => screen.getByRole("status").textContent ?? "";
const SELF_CLASH: GroupConflict = {
  kind: "self", weekday: 0, start: "17:00", end: "19:00", other_group_name: "لغة إنجليزية — مسائي",
  message_ar: "موعدان لهذه المجموعة يتداخلان يوم الأحد 17:00–19:00.",
};

beforeEach(() => {
  bridge = install_fake_bridge({
    ...signed_in(),
    catalog_lists: () =>
      catalog({
        courses: [course(), course({ id: "c2", name: "محاسبة", pricing_type: "monthly", default_price: 90_000 }), course({ id: "c3", name: "قديمة", status: "archived" })],
        rooms: [room(), room({ id: "r2", name: "مختبر" }), room({ id: "r3", name: "مخزن", status: "archived" })],
        instructors: [instructor(), instructor({ id: "i2", full_name: "موظف", kind: "staff" }), instructor({ id: "i3", full_name: "سابق", status: "archived" })],
      }),
    groups_list: () => [group({ enrolled: 3 }), group({ id: "g2", name: "صباحي", status: "planned", slots: [] })],
    group_conflicts: () => [],
    group_save: ({ input }) => group({ ...(input as object), id: "g9", course_name: "محاسبة" }),
  });
});

async function open_new_group() {
  mount_page("#/catalog");
  await user.click(await screen.findByRole("button", { name: "فتح مجموعة" }));
  return screen.findByRole("dialog", { name: "فتح مجموعة" });
}

describe("the group dialog", () => {
  it("starts a new group open, with 15 seats from today, and takes a chosen course's pricing and price", async () => {
    const dialog = await open_new_group();
    const field = (label: string) => within(dialog).getByLabelText<HTMLInputElement>(label);
    expect(field("عدد المقاعد").value).toBe("15");
    expect(field("تاريخ البداية").value).toBe(today_local().split("-").reverse().join("/"));
    // Archived courses, staff and archived people are not offered.
    expect(within(field("الدورة")).getAllByRole("option").map((o) => o.textContent)).toEqual(["اختر…", "لغة إنجليزية", "محاسبة"]);
    expect(within(field("المدرّب")).getAllByRole("option").map((o) => o.textContent)).toEqual(["اختر…", "نورا سالم"]);
    await user.selectOptions(field("الدورة"), "c2");
    expect(field("السعر الشهري").value).toBe("90.000");
    await user.type(field("اسم المجموعة"), "  الدفعة 3 ");
    await user.selectOptions(field("المدرّب"), "i1");
    await user.clear(field("عدد المقاعد"));
    await user.type(field("عدد المقاعد"), "1a2");
    await user.click(within(dialog).getByRole("button", { name: "إضافة موعد" }));
    await user.click(within(dialog).getByRole("button", { name: "حفظ المجموعة" }));
    await waitFor(() => expect(sent("group_save")).toHaveLength(1));
    expect(sent("group_save")[0]).toEqual({
      input: {
        course_id: "c2", name: "الدفعة 3", pricing_type: "monthly", price: 90_000, capacity: 12, start_date: today_local(),
        instructor_id: "i1", slots: [{ weekday: 0, start: "16:00", end: "18:00", room_id: "r1" }], status: "open",
      },
    });
    await waitFor(() => expect(toasts()).toContain("حُفظت مجموعة «محاسبة — الدفعة 3»."));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows every one of its own refusals at once and sends nothing", async () => {
    const dialog = await open_new_group();
    await user.clear(within(dialog).getByLabelText("عدد المقاعد"));
    await user.click(within(dialog).getByRole("button", { name: "حفظ المجموعة" }));
    expect(within(dialog).getAllByRole("alert").map((alert) => alert.textContent)).toEqual([
      "اختر الدورة.", "اكتب اسماً للمجموعة، مثل «صباحي» أو «الدفعة 3».", "اختر المدرّب.", "اكتب عدد المقاعد.", "أضف موعداً واحداً على الأقل.",
    ]);
    expect(sent("group_save")).toEqual([]);
  });

  it("keeps an edited group with enrolments on its course and pricing, and sends its rule as null", async () => {
    mount_page("#/catalog");
    await user.click(await screen.findByText("مسائي"));
    const dialog = await screen.findByRole("dialog", { name: "تعديل مجموعة «مسائي»" });
    expect(within(dialog).getByLabelText<HTMLSelectElement>("الدورة").disabled).toBe(true);
    expect(within(dialog).getByText("مسجّل الآن: 3")).toBeTruthy();
    await user.click(within(within(dialog).getByRole("group", { name: "طريقة التسعير" })).getByRole("button", { name: "شهري" }));
    await user.click(within(dialog).getByRole("button", { name: "حفظ المجموعة" }));
    await waitFor(() => expect(sent("group_save")).toHaveLength(1));
    const input = sent("group_save")[0].input as Record<string, unknown>;
    expect([input.id, input.pricing_type, input.pay_rule, "status" in input, "end_date" in input]).toEqual(["g1", "fixed", null, false, false]);
  });

  it("asks for clashes once per settled change of the slots, marks the clashing rows and holds the save", async () => {
    bridge.answer({ group_conflicts: ({ input }) => ((input as { slots: unknown[] }).slots.length > 1 ? [SELF_CLASH] : []) });
    const dialog = await open_new_group();
    await user.selectOptions(within(dialog).getByLabelText("المدرّب"), "i1");
    await user.click(within(dialog).getByRole("button", { name: "إضافة موعد" }));
    await waitFor(() => expect(sent("group_conflicts")).toHaveLength(1));
    // The name is not part of what is checked.
    await user.type(within(dialog).getByLabelText("اسم المجموعة"), "أ");
    // A new slot and three quick changes of it settle into one check; they are made at once, so
    // that a loaded machine cannot stretch them past the settling time.
    fireEvent.click(within(dialog).getByRole("button", { name: "إضافة موعد" }));
    const [from, to] = [within(dialog).getAllByLabelText("من")[1], within(dialog).getAllByLabelText("إلى")[1]];
    fireEvent.change(from, { target: { value: "16:30" } });
    fireEvent.change(from, { target: { value: "17:00" } });
    fireEvent.change(to, { target: { value: "19:00" } });
    const alert = await within(dialog).findByText("تعارض في المواعيد — لا يمكن الحفظ حتى يُحل:");
    expect(alert.closest(".clash")!.textContent).toContain(SELF_CLASH.message_ar);
    expect(sent("group_conflicts")).toHaveLength(2);
    expect([...dialog.querySelectorAll(".slot")].map((row) => row.hasAttribute("data-bad"))).toEqual([true, true]);
    expect(within(dialog).getByRole<HTMLButtonElement>("button", { name: "حفظ المجموعة" }).disabled).toBe(true);
    // Why the save is held stands beside its button, whether or not the clash box is in view.
    const held = within(dialog).getByRole("button", { name: "لا يمكن الحفظ: تعارض في المواعيد" });
    expect(held.closest(".zv-dialog__foot")).not.toBeNull();
    // A slot whose end is not after its start is not checked, and clears the shown clash.
    await user.selectOptions(to, "17:00");
    await new Promise((settle) => setTimeout(settle, CONFLICT_SETTLE_MS + 100));
    expect(dialog.querySelector(".clash, .held")).toBeNull();
    expect(sent("group_conflicts")).toHaveLength(2);
    await user.click(within(dialog).getByRole("button", { name: "حفظ المجموعة" }));
    expect(within(dialog).getAllByRole("alert").map((shown) => shown.textContent)).toEqual(["اختر الدورة.", "وقت النهاية يجب أن يكون بعد البداية."]);
  });

  it.each([
    ["a refusal under one of its fields stands there", refusal("validation", "اختر القاعة لموعد يوم الأحد.", "slots"), "alert"],
    ["a date too far from the start stands under the end date", refusal("validation", "تاريخ النهاية بعيد جداً عن تاريخ البداية.", "end_date"), "تاريخ النهاية"],
    ["a start too far in the past stands under the start date", refusal("validation", "تاريخ البداية بعيد جداً في الماضي.", "start_date"), "تاريخ البداية"],
    ["a refusal naming a field it has no control for is a toast", refusal("validation", "طريقة التسعير غير معروفة.", "pricing_type"), "toast"],
    ["a clash the live check had not answered is a toast", refusal("schedule_conflict", "القاعة 1 محجوزة يوم الأحد 16:00–18:00 لمجموعة «لغة إنجليزية — مسائي»."), "toast"],
  ] as const)("%s", async (_, answer, where) => {
    bridge.answer({ group_save: () => { throw answer; } });
    const dialog = await open_new_group();
    await user.selectOptions(within(dialog).getByLabelText("الدورة"), "c1");
    await user.type(within(dialog).getByLabelText("اسم المجموعة"), "أ");
    await user.selectOptions(within(dialog).getByLabelText("المدرّب"), "i1");
    await user.click(within(dialog).getByRole("button", { name: "إضافة موعد" }));
    await user.click(within(dialog).getByRole("button", { name: "حفظ المجموعة" }));
    if (where === "toast") await waitFor(() => expect(toasts()).toContain(answer.message_ar));
    else {
      const shown = await within(dialog).findByRole("alert");
      expect(shown.textContent).toBe(answer.message_ar);
      // A refused date stands under its own field.
      if (where !== "alert") expect(shown.closest(".zv-field")!.querySelector("label")!.textContent).toMatch(new RegExp(`^${where}`));
    }
    expect(screen.getByRole("dialog", { name: "فتح مجموعة" })).toBeTruthy();
  });
});

describe("the catalogue screen", () => {
  it("opens a planned group at once, completes an open one after a confirmation, and keeps a refused one open", async () => {
    bridge.answer({ group_set_status: ({ id, status }) => group({ id: String(id), name: id === "g2" ? "صباحي" : "مسائي", status: status as "open" }) });
    mount_page("#/catalog");
    const rows = await screen.findAllByRole("row");
    const [open_row, planned_row] = rows.slice(1);
    // Cancelling is offered only to a group without enrolments.
    expect(within(open_row).queryByRole("button", { name: "إلغاء المجموعة" })).toBeNull();
    expect(within(planned_row).getByRole("button", { name: "إلغاء المجموعة" })).toBeTruthy();
    await user.click(within(planned_row).getByRole("button", { name: "فتح للتسجيل" }));
    await waitFor(() => expect(toasts()).toContain("المجموعة «صباحي» الآن: مفتوحة."));
    expect(screen.queryByRole("dialog")).toBeNull();

    bridge.answer({ group_set_status: () => { throw refusal("validation", "المجموعة منتهية أصلاً."); } });
    await user.click(within(open_row).getByRole("button", { name: "إنهاء" }));
    const confirm = await screen.findByRole("dialog", { name: "إنهاء مجموعة «مسائي»؟" });
    await user.click(within(confirm).getByRole("button", { name: "إنهاء المجموعة" }));
    await waitFor(() => expect(toasts()).toContain("المجموعة منتهية أصلاً."));
    expect(screen.getByRole("dialog", { name: "إنهاء مجموعة «مسائي»؟" })).toBeTruthy();
    await user.click(within(confirm).getByRole("button", { name: "تراجع" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(sent("group_set_status")).toEqual([
      { id: "g2", status: "open", reason: null },
      { id: "g1", status: "completed", reason: null },
    ]);
  });

  it("offers the first course instead of a group while there is none, even to a user without the key", async () => {
    bridge.answer({ catalog_lists: () => catalog({ courses: [] }), groups_list: () => [] });
    mount_page("#/catalog");
    await screen.findByText("لا توجد مجموعات بعد");
    const header_button = await screen.findAllByRole<HTMLButtonElement>("button", { name: "فتح مجموعة" });
    expect(header_button.map((button) => button.disabled)).toEqual([true]);
    await user.click(screen.getByRole("button", { name: "أضف دورة أولاً" }));
    expect(await screen.findByRole("dialog", { name: "دورة جديدة" })).toBeTruthy();
  });
});

describe("the course and room dialogs", () => {
  it("send a course's category only when written, and an edited course's missing sessions as null", async () => {
    bridge.answer({ course_save: ({ input }) => course({ ...(input as object), id: "c9" }) });
    mount_page("#/catalog");
    await user.click(await screen.findByRole("button", { name: "دورة جديدة" }));
    let dialog = await screen.findByRole("dialog", { name: "دورة جديدة" });
    await user.type(within(dialog).getByLabelText("اسم الدورة"), " ب ");
    await user.click(within(dialog).getByRole("button", { name: "حفظ" }));
    expect(within(dialog).getByRole("alert").textContent).toBe("اكتب اسم الدورة.");
    await user.type(within(dialog).getByLabelText("اسم الدورة"), "رمجة{Enter}");
    await waitFor(() => expect(toasts()).toContain("حُفظت الدورة «"));
    await user.click(screen.getByRole("tab", { name: /الدورات/ }));
    await user.click(await screen.findByText("لغة إنجليزية"));
    dialog = await screen.findByRole("dialog", { name: "تعديل الدورة" });
    await user.type(within(dialog).getByLabelText(/^التصنيف/), "   ");
    await user.type(within(dialog).getByLabelText(/^عدد الحصص/), "0");
    await user.click(within(dialog).getByRole("button", { name: "حفظ" }));
    await waitFor(() => expect(sent("course_save")).toHaveLength(2));
    expect(sent("course_save")).toEqual([
      { input: { name: " ب رمجة", pricing_type: "fixed", default_price: 0 } },
      { input: { id: "c1", name: "لغة إنجليزية", pricing_type: "fixed", default_price: 250_000, status: "active", default_sessions: null } },
    ]);
  });

  it("puts a room refusal under the control it names and keeps the dialog open", async () => {
    bridge.answer({ room_save: () => { throw refusal("validation", 'لا يمكن أرشفة القاعة لأن مجموعة "لغة إنجليزية — مسائي" تستخدمها. انقل مواعيدها أولاً.', "status"); } });
    mount_page("#/catalog");
    await user.click(await screen.findByRole("tab", { name: /القاعات/ }));
    await user.click(await screen.findByText("القاعة 1"));
    const dialog = await screen.findByRole("dialog", { name: "تعديل القاعة" });
    await user.clear(within(dialog).getByLabelText("عدد المقاعد"));
    await user.click(within(dialog).getByRole("button", { name: "حفظ" }));
    expect(within(dialog).getByRole("alert").textContent).toBe("اكتب عدد المقاعد.");
    await user.type(within(dialog).getByLabelText("عدد المقاعد"), "25");
    await user.click(within(within(dialog).getByRole("group", { name: "الحالة" })).getByRole("button", { name: "مؤرشفة" }));
    await user.click(within(dialog).getByRole("button", { name: "حفظ" }));
    const alert = await within(dialog).findByRole("alert");
    expect(alert.textContent).toContain("لا يمكن أرشفة القاعة");
    expect(alert.parentElement!.textContent).toContain("الحالة");
    expect(sent("room_save")).toEqual([{ input: { id: "r1", name: "القاعة 1", capacity: 25, status: "archived" } }]);
  });
});
