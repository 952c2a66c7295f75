import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { Button, Dialog, Frieze, MoneyField, MoneyInput, Stepper, TextInput, ToastProvider, useToast } from ".";
import { DateField } from "./DateField";

afterEach(() => {
  vi.useRealTimers();
});

describe("MoneyInput", () => {
  function Harness({ start = null as number | null, reports = [] as Array<number | null> }) {
    const [value, set_value] = useState<number | null>(start);
    return (
      <>
        <MoneyInput
          aria-label="المبلغ"
          value={value}
          onChange={(v) => {
            reports.push(v);
            set_value(v);
          }}
        />
        <button onClick={() => set_value(250500)}>كامل الرصيد</button>
      </>
    );
  }
  const input = () => screen.getByLabelText<HTMLInputElement>("المبلغ");

  it("reports each keystroke, keeps the typed text until the field is left, then writes it out", async () => {
    const reports: Array<number | null> = [];
    render(<Harness reports={reports} />);
    await userEvent.type(input(), "12");
    expect(reports).toEqual([1000, 12000]);
    expect(input().value).toBe("12");
    fireEvent.blur(input());
    expect(input().value).toBe("12.000");
    expect(reports).toHaveLength(2);
  });

  it("marks unreadable text invalid, keeps it on leaving and clears the mark when emptied", async () => {
    const reports: Array<number | null> = [];
    render(<Harness reports={reports} />);
    await userEvent.type(input(), "12a");
    expect(reports.at(-1)).toBeNull();
    expect(input().getAttribute("aria-invalid")).toBe("true");
    fireEvent.blur(input());
    expect(input().value).toBe("12a");
    await userEvent.clear(input());
    expect(reports.at(-1)).toBeNull();
    expect(input().getAttribute("aria-invalid")).toBeNull();
  });

  it("replaces the typed text with a value the caller sets", async () => {
    render(<Harness start={1500} />);
    expect(input().value).toBe("1.500");
    await userEvent.clear(input());
    await userEvent.type(input(), "7");
    await userEvent.click(screen.getByRole("button", { name: "كامل الرصيد" }));
    expect(input().value).toBe("250.500");
  });
});

describe("MoneyField", () => {
  function Harness({ error, required, reports }: { error?: string; required?: boolean; reports: Array<[number | null, string | null]> }) {
    const [value, set_value] = useState<number | null>(null);
    return (
      <MoneyField
        label="المبلغ"
        id="m"
        required={required}
        error={error}
        value={value}
        onChange={(v, problem) => {
          reports.push([v, problem]);
          set_value(v);
        }}
      />
    );
  }
  const input = () => screen.getByLabelText<HTMLInputElement>("المبلغ");
  const words = () => screen.queryByRole("alert")?.textContent ?? null;

  it.each([
    ["abc", "اكتب المبلغ بالأرقام، مثل 150 أو 12.500."],
    ["-5", "المبلغ لا يكون سالباً."],
    ["1.2345", "ثلاثة أرقام بعد الفاصلة على الأكثر (الدرهم جزء من ألف)."],
    ["99999999999999", "المبلغ غير صالح."],
    ["1000000000.001", "المبلغ غير صالح."],
  ])("says at once what is wrong with %j, reports no amount and marks the field", async (typed, expected) => {
    const reports: Array<[number | null, string | null]> = [];
    render(<Harness reports={reports} />);
    await userEvent.type(input(), typed);
    expect(words()).toBe(expected);
    expect(reports.at(-1)).toEqual([null, expected]);
    expect(input().getAttribute("aria-invalid")).toBe("true");
  });

  it("tells of a zero or an emptied field only once it is left, and puts its own words before the caller's", async () => {
    const reports: Array<[number | null, string | null]> = [];
    const { rerender } = render(<Harness reports={reports} required error="رصيده 20.000 د.ل فقط." />);
    expect(words()).toBe("رصيده 20.000 د.ل فقط.");
    await userEvent.type(input(), "0");
    expect(words()).toBe("رصيده 20.000 د.ل فقط.");
    expect(reports.at(-1)).toEqual([null, "اكتب مبلغاً أكبر من صفر."]);
    fireEvent.blur(input());
    expect(words()).toBe("اكتب مبلغاً أكبر من صفر.");
    await userEvent.clear(input());
    expect(words()).toBe("اكتب المبلغ.");
    await userEvent.type(input(), "0.5");
    rerender(<Harness reports={reports} required />);
    expect(words()).toBeNull();
    expect(reports.at(-1)).toEqual([500, null]);
  });
});

describe("DateField", () => {
  function Harness({ reports, max, fallback }: { reports: Array<[string | null, string | null]>; max?: string; fallback?: string }) {
    const [value, set_value] = useState<string | null>("2026-04-05");
    return (
      <DateField
        label="التاريخ"
        id="d"
        max={max}
        value={value}
        onChange={(v, problem) => {
          reports.push([v, problem]);
          set_value(v ?? (problem ? value : (fallback ?? null)));
        }}
      />
    );
  }
  const input = () => screen.getByLabelText<HTMLInputElement>("التاريخ");
  const words = () => screen.queryByRole("alert")?.textContent ?? null;

  it("shows and reads the day first, and says what is wrong once the field is left", async () => {
    const reports: Array<[string | null, string | null]> = [];
    render(<Harness reports={reports} max="2026-12-31" />);
    expect(input().value).toBe("05/04/2026");
    await userEvent.clear(input());
    await userEvent.type(input(), "9-4-2026");
    expect(reports.at(-1)).toEqual(["2026-04-09", null]);
    fireEvent.blur(input());
    expect(input().value).toBe("09/04/2026");
    await userEvent.clear(input());
    await userEvent.type(input(), "31/04/2026");
    expect(reports.at(-1)).toEqual([null, "اكتب التاريخ يوماً ثم شهراً ثم سنة، مثل 25/04/2026."]);
    expect(words()).toBe("اكتب التاريخ يوماً ثم شهراً ثم سنة، مثل 25/04/2026.");
    await userEvent.clear(input());
    await userEvent.type(input(), "01/01/2027");
    expect(words()).toBe("آخر تاريخ مسموح 31/12/2026.");
  });

  it("shows a default the caller puts back into an emptied field once the field is left, not while typing", async () => {
    render(<Harness reports={[]} fallback="2026-12-14" />);
    await userEvent.clear(input());
    expect(input().value).toBe("");
    await userEvent.type(input(), "1");
    await userEvent.clear(input());
    expect(input().value).toBe("");
    fireEvent.blur(input());
    expect(input().value).toBe("14/12/2026");
  });

  it("opens a calendar on the chosen month, and a day picked there fills the field day first", async () => {
    const reports: Array<[string | null, string | null]> = [];
    render(<Harness reports={reports} />);
    await userEvent.click(screen.getByRole("button", { name: "اختر من التقويم" }));
    const calendar = await screen.findByRole("grid");
    expect(within(calendar).getByRole("gridcell", { selected: true }).textContent).toBe("5");
    await userEvent.click(within(calendar).getByText("20", { selector: "button" }));
    expect(input().value).toBe("20/04/2026");
    expect(reports.at(-1)).toEqual(["2026-04-20", null]);
    expect(screen.queryByRole("grid")).toBeNull();
  });
});

describe("toasts", () => {
  function Shout() {
    const toast = useToast();
    return (
      <>
        <button onClick={() => toast("تم الحفظ.")}>ok</button>
        <button onClick={() => toast("تعذّر الحفظ.", "error")}>error</button>
      </>
    );
  }

  it("removes each toast 3,800 ms after it appeared, newest last", () => {
    vi.useFakeTimers();
    render(<ToastProvider><Shout /></ToastProvider>);
    const texts = () => [...document.querySelectorAll(".zv-toast")].map((t) => [t.textContent, t.className]);
    fireEvent.click(screen.getByText("ok"));
    act(() => void vi.advanceTimersByTime(1000));
    fireEvent.click(screen.getByText("error"));
    expect(texts()).toEqual([["تم الحفظ.", "zv-toast"], ["تعذّر الحفظ.", "zv-toast zv-toast--error"]]);
    act(() => void vi.advanceTimersByTime(2799));
    expect(texts()).toHaveLength(2);
    act(() => void vi.advanceTimersByTime(1));
    expect(texts()).toEqual([["تعذّر الحفظ.", "zv-toast zv-toast--error"]]);
    act(() => void vi.advanceTimersByTime(1000));
    expect(texts()).toEqual([]);
  });
});

describe("Dialog", () => {
  function Host({ on_close }: { on_close: () => void }) {
    const [open, set_open] = useState(true);
    return (
      <>
        <button onClick={() => set_open(true)}>افتح</button>
        <Dialog open={open} onClose={() => { on_close(); set_open(false); }} title="طالب جديد">
          <TextInput aria-label="الاسم" autoFocus />
        </Dialog>
      </>
    );
  }

  it("asks its caller to close on Escape once, and opens again with its form empty", async () => {
    const on_close = vi.fn();
    render(<Host on_close={on_close} />);
    const name = screen.getByLabelText<HTMLInputElement>("الاسم");
    expect(document.activeElement).toBe(name);
    await userEvent.type(name, "علي");
    fireEvent.keyDown(name, { key: "Escape" });
    expect(on_close).toHaveBeenCalledTimes(1);
    expect(screen.queryByLabelText("الاسم")).toBeNull();
    await userEvent.click(screen.getByText("افتح"));
    expect((screen.getByLabelText<HTMLInputElement>("الاسم")).value).toBe("");
  });
});

describe("small widgets", () => {
  it("disables a busy button, shows the spinner in place of its icon and keeps the label", async () => {
    const click = vi.fn();
    const { rerender } = render(<Button busy icon={<i data-testid="icon" />} onClick={click}>حفظ</Button>);
    const button = screen.getByRole<HTMLButtonElement>("button", { name: "حفظ" });
    expect([button.disabled, button.getAttribute("aria-busy"), button.type]).toEqual([true, "true", "button"]);
    expect(screen.queryByTestId("icon")).toBeNull();
    await userEvent.click(button);
    expect(click).not.toHaveBeenCalled();
    rerender(<Button icon={<i data-testid="icon" />} onClick={click}>حفظ</Button>);
    expect(screen.getByTestId("icon")).toBeTruthy();
  });

  it("names the frieze's bars by position and state", () => {
    render(<Frieze states={["paid", "overdue", "due"]} />);
    const frieze = screen.getByRole("img");
    expect(frieze.getAttribute("aria-label")).toBe("1: مدفوع، 2: متأخر، 3: قادم");
    expect([...frieze.children].map((bar) => bar.className)).toEqual([
      "zv-frieze__d zv-frieze__d--paid", "zv-frieze__d zv-frieze__d--overdue", "zv-frieze__d",
    ]);
  });

  it("shows every step done once the current index is past the last", () => {
    render(<Stepper steps={["أ", "ب"]} current={2} />);
    expect([...document.querySelectorAll(".zv-stepper li")].map((li) => li.getAttribute("data-state"))).toEqual(["done", "done"]);
  });
});
