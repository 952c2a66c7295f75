import { describe, expect, it } from "vitest";
import { act, cleanup, render, renderHook, screen } from "@testing-library/react";
import { UiError } from "./bridge";
import { place_error, useFormErrors } from "./errors";
import { check_student_input } from "./student_schema";
import { page_holders } from "../test/mount";

const PHONE_REFUSAL = new UiError({ code: "validation", message_ar: "رقم الهاتف غير صحيح.", field: "phone" });
const PLAIN_REFUSAL = new UiError({ code: "period_locked", message_ar: "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه." });


describe("where a failed write is shown", () => {
  it.each([
    ["a refusal naming a field of the form", PHONE_REFUSAL, ["full_name", "phone"], { kind: "field", field: "phone", message: "رقم الهاتف غير صحيح." }],
    ["a refusal naming a field the form lacks", PHONE_REFUSAL, ["amount"], { kind: "general", message: "رقم الهاتف غير صحيح." }],
    ["a refusal without a field", PLAIN_REFUSAL, ["phone"], { kind: "general", message: PLAIN_REFUSAL.message }],
    ["a failure that is not a command refusal", new TypeError("x is undefined"), ["phone"], { kind: "general", message: "تعذّر الحفظ." }],
  ])("%s", (_, error, fields, place) => {
    expect(place_error(error, fields)).toEqual(place);
  });

  it("uses the screen's own fallback text", () => {
    expect(place_error("dropped", [], "تعذّر الإلغاء.")).toEqual({ kind: "general", message: "تعذّر الإلغاء." });
  });
});

describe("a form's error state", () => {
  // Toasts show in the page's own toast column.
  const { wrapper } = page_holders();

  it("puts a field refusal on its field alone, replacing the other field errors", () => {
    const { result } = renderHook(() => useFormErrors(["full_name", "phone"]), { wrapper });
    act(() => result.current.set_field_errors({ full_name: "اكتب الاسم الكامل (ثلاثة أحرف على الأقل)." }));
    act(() => result.current.show_failure(PHONE_REFUSAL));
    expect(result.current.field_errors).toEqual({ phone: "رقم الهاتف غير صحيح." });
    expect(screen.getByRole("status").textContent).toBe("");
  });

  it("drops one field's error when that field changes, leaving the others", () => {
    const { result } = renderHook(() => useFormErrors(["full_name", "phone"]), { wrapper });
    act(() => result.current.set_field_errors({ full_name: "اكتب الاسم الكامل (ثلاثة أحرف على الأقل).", phone: "رقم الهاتف مطلوب." }));
    act(() => result.current.clear_field("phone"));
    expect(result.current.field_errors).toEqual({ full_name: "اكتب الاسم الكامل (ثلاثة أحرف على الأقل)." });
  });

  it("toasts a general refusal unless the form has its own error line", () => {
    const toasting = renderHook(() => useFormErrors(["phone"]), { wrapper });
    act(() => toasting.result.current.show_failure(PLAIN_REFUSAL));
    expect(toasting.result.current.line_error).toBeNull();
    expect(screen.getByRole("status").textContent).toContain(PLAIN_REFUSAL.message);
    cleanup();

    const lined = renderHook(() => useFormErrors(["amount"], { line: true, fallback: "تعذّر قبض الدفعة." }), { wrapper });
    act(() => lined.result.current.show_failure(new Error("boom")));
    expect(lined.result.current.line_error).toBe("تعذّر قبض الدفعة.");
    expect(screen.getByRole("status").textContent).toBe("");
  });

  it("shows every toast of a failure outside any provider as nothing, without failing", () => {
    function Probe() {
      const errors = useFormErrors([]);
      return <button onClick={() => errors.show_failure(PLAIN_REFUSAL)}>x</button>;
    }
    render(<Probe />);
    act(() => screen.getByRole("button").click());
  });
});

describe("the new-student check", () => {
  it.each([
    [{ full_name: "  عل ", phone: "0912345678" }, { full_name: "اكتب الاسم الكامل (ثلاثة أحرف على الأقل)." }],
    [{ full_name: "علي سالم", phone: "   " }, { phone: "رقم الهاتف مطلوب." }],
    [{ full_name: "", phone: "" }, { full_name: "اكتب الاسم الكامل (ثلاثة أحرف على الأقل).", phone: "رقم الهاتف مطلوب." }],
    [{ full_name: " علي ", phone: "0912345678", notes: "  ", gender: "male" }, {}],
    [{ full_name: "علي", phone: "0912345678", gender: "x" }, { gender: expect.any(String) as unknown }],
  ])("%j", (input, errors) => {
    expect(check_student_input(input)).toEqual(errors);
  });
});
