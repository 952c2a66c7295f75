import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { set_time_format } from "../lib/time_format";
import type { PayRule } from "../lib/types";
import { PayRuleEditor } from "./PayRuleEditor";
import { TimeSelect } from "./TimeSelect";

/** The editor in a form grid, showing the rule it last reported. */
function Host({ start, error }: { start: PayRule; error?: string }) {
  const [rule, set_rule] = useState(start);
  return (
    <div className="form-grid">
      <PayRuleEditor value={rule} onChange={set_rule} error={error} idPrefix="t" />
      <output data-testid="rule">{JSON.stringify(rule)}</output>
    </div>
  );
}

const shown = () => JSON.parse(screen.getByTestId("rule").textContent ?? "null") as PayRule;
const user = userEvent.setup();

describe("the pay-rule editor", () => {
  it("reads the percentage as typed into basis points and keeps the text while typing", async () => {
    render(<Host start={{ kind: "percent_collected", percent_bp: 4000 }} />);
    const percent = screen.getByLabelText("النسبة %");
    expect(percent).toHaveProperty("value", "40");
    await user.clear(percent);
    await user.type(percent, "12.");
    expect(percent).toHaveProperty("value", "12.");
    expect(shown()).toEqual({ kind: "percent_collected", percent_bp: 1200 });
    await user.type(percent, "5");
    expect(shown()).toEqual({ kind: "percent_collected", percent_bp: 1250 });
    await user.clear(percent);
    await user.type(percent, "1.2.3");
    expect(shown()).toEqual({ kind: "percent_collected", percent_bp: 0 });
  });

  it("starts a new kind from its starting values, dropping what was typed for the old one", async () => {
    render(<Host start={{ kind: "fixed", amount: 150000, when: "on_group_start" }} />);
    const kind = screen.getByLabelText("طريقة الأجر");
    await user.selectOptions(kind, "per_hour");
    expect(shown()).toEqual({ kind: "per_hour", rate: 0 });
    expect(screen.getByLabelText("أجر الساعة")).toBeTruthy();
    await user.selectOptions(kind, "fixed");
    expect(shown()).toEqual({ kind: "fixed", amount: 0, when: "monthly" });
    await user.click(within(screen.getByRole("group", { name: "يُستحق" })).getByRole("button", { name: "مرة لكل مجموعة" }));
    await user.type(screen.getByLabelText("المبلغ"), "75");
    expect(shown()).toEqual({ kind: "fixed", amount: 75000, when: "on_group_start" });
  });

  it("shows its error under the value field, not under the kind", () => {
    render(<Host start={{ kind: "per_session", rate: 0 }} error="اكتب المبلغ." />);
    const alert = screen.getByRole("alert");
    expect(alert.textContent).toBe("اكتب المبلغ.");
    expect(alert.parentElement!.textContent).toContain("أجر الحصة");
  });
});

describe("the time select", () => {
  afterEach(() => set_time_format("24h"));
  const options = () => within(screen.getByLabelText("من")).getAllByRole("option");

  it.each([
    ["16:00", 72, "06:00"],
    ["07:10", 73, "07:10"],
    ["05:30", 73, "05:30"],
  ])("with %s offers %d times, %s first", (value, count, first) => {
    render(<TimeSelect value={value} onChange={() => {}} label="من" />);
    expect(options()).toHaveLength(count);
    expect(options()[0]).toHaveProperty("value", first);
  });

  it("captions the times in the page's clock format", () => {
    set_time_format("12h");
    render(<TimeSelect value="13:15" onChange={() => {}} label="من" />);
    const captions = options().map((option) => option.textContent);
    expect(captions).toContain("1:15 م");
    expect(captions[0]).toBe("6:00 ص");
  });
});
