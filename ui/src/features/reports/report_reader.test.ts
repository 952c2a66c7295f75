import { afterEach, describe, expect, it } from "vitest";
import { NativeBackend } from "../../lib/backend";
import { BRIDGE_UNREACHABLE, UiError } from "../../lib/bridge";
import type { ReportTable } from "../../lib/types";
import { install_fake_bridge, refusal, remove_fake_bridge, type FakeBridge } from "../../test/fake_bridge";
import { BrokenReader, LinkedReader } from "../../test/linked_reader";
import { read_parts, ROWS_PER_PART, type ReaderPort } from "./report_reader";
import { read_whole_report } from "./whole_report";

function report(rows: number): ReportTable {
  return {
    kind: "unpaid_months",
    title: "الرسوم الشهرية غير المدفوعة",
    columns: [
      { key: "student", label: "الطالب", kind: "text" },
      { key: "amount", label: "المبلغ", kind: "money" },
    ],
    rows: Array.from({ length: rows }, (_, i) => ({ student: `طالب ${i}`, amount: i % 7 === 0 ? null : -i })),
    totals: { amount: -42 },
    notes: ["ملاحظة"],
    generated_at: "2026-12-14T10:00:00.000Z",
  };
}

describe("reading a long report off the page's thread", () => {
  it.each([0, 1, ROWS_PER_PART - 1, ROWS_PER_PART, 2 * ROWS_PER_PART + 500])("gives back all of a report of %i rows, asking for one part at a time", async (rows) => {
    const whole = report(rows);
    const port = new LinkedReader();
    expect(await read_parts(port, JSON.stringify(whole))).toEqual(whole);
    expect(port.sent.filter((message) => message === "next")).toHaveLength(Math.ceil(rows / ROWS_PER_PART));
    expect(port.overlapped).toBe(false);
  });

  it("reads the answer's bytes as UTF-8 when they come as bytes", async () => {
    const whole = report(3);
    expect(await read_parts(new LinkedReader(), new TextEncoder().encode(JSON.stringify(whole)).buffer)).toEqual(whole);
  });
});

describe("the whole report for its sheet", () => {
  let bridge: FakeBridge;
  const backend = new NativeBackend();
  const read = (port: ReaderPort | null, signal?: AbortSignal) => read_whole_report(backend, "unpaid_months", {}, signal, () => port);
  afterEach(remove_fake_bridge);

  it("asks for every row with the report's own arguments and reads them through the worker", async () => {
    const whole = report(2 * ROWS_PER_PART + 1);
    bridge = install_fake_bridge({ report_run: () => whole });
    const port = new LinkedReader();
    expect(await read(port)).toEqual(whole);
    expect(bridge.calls).toEqual([{ cmd: "report_run", args: { kind: "unpaid_months", params: {} } }]);
    expect(port.terminated).toBe(true);
  });

  it.each([
    ["a broken text", "{\"rows\": ["],
    ["null", "null"],
    ["an object without rows", "{\"title\": \"x\"}"],
  ])("refuses %s as the bridge refuses an answer it cannot read", async (_, text) => {
    // The answer's text as the bridge hands it over.
    const answering = { reportText: () => Promise.resolve(text) } as unknown as NativeBackend;
    const port = new LinkedReader();
    const reading = read_whole_report(answering, "unpaid_months", {}, undefined, () => port);
    await expect(reading).rejects.toEqual(new UiError({ code: "internal", message_ar: BRIDGE_UNREACHABLE }));
    expect(port.terminated).toBe(true);
  });

  it("hands a refusal on as it came, and stops the worker", async () => {
    install_fake_bridge({ report_run: () => { throw refusal("forbidden", "ليست لديك صلاحية: التقارير اليومية ومستحقات الطلاب."); } });
    const port = new LinkedReader();
    const error: unknown = await read(port).catch((failure: unknown) => failure);
    expect(error).toBeInstanceOf(UiError);
    expect((error as UiError).error).toEqual({ code: "forbidden", message_ar: "ليست لديك صلاحية: التقارير اليومية ومستحقات الطلاب." });
    expect(port.terminated).toBe(true);
  });

  it("parses the answer on the page when the worker cannot run", async () => {
    const whole = report(5);
    install_fake_bridge({ report_run: () => whole });
    const port = new BrokenReader();
    expect(await read(port)).toEqual(whole);
    expect(port.terminated).toBe(true);
  });

  it("asks the parsed answer of the bridge where no worker can be started", async () => {
    const whole = report(5);
    bridge = install_fake_bridge({ report_run: () => whole });
    expect(await read(null)).toEqual(whole);
    expect(bridge.calls).toHaveLength(1);
  });

  it("stops taking rows once the sheet gives the report up", async () => {
    install_fake_bridge({ report_run: () => report(3 * ROWS_PER_PART) });
    const port = new LinkedReader();
    const leave = new AbortController();
    const reading = read(port, leave.signal);
    await new Promise((resolve) => setTimeout(resolve));
    const asked = port.sent.length;
    leave.abort(new Error("left"));
    await expect(reading).rejects.toThrow("left");
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(port.sent).toHaveLength(asked);
    expect(port.terminated).toBe(true);
  });
});
