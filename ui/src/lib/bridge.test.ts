import { describe, expect, it } from "vitest";
import { BRIDGE_UNREACHABLE, bridge_has_key, invoke_command, invoke_command_text, is_ui_error, UiError } from "./bridge";
import { install_fake_bridge, remove_fake_bridge } from "../test/fake_bridge";

async function failure_of(promise: Promise<unknown>): Promise<UiError> {
  try {
    await promise;
  } catch (error) {
    expect(is_ui_error(error)).toBe(true);
    return error as UiError;
  }
  throw new Error("the call did not fail");
}

describe("invoke_command", () => {
  it("hands the result back untouched and sends an empty object when no arguments are given", async () => {
    const result = { version: "0.1.0", nested: [1, null] };
    const bridge = install_fake_bridge({ app_info: () => result });
    expect(await invoke_command("app_info")).toBe(result);
    expect(bridge.calls).toEqual([{ cmd: "app_info", args: {} }]);
  });

  it("keeps an error record whole: code, message and field", async () => {
    const record = { code: "validation", message_ar: "رقم الهاتف غير صحيح.", field: "phone" };
    install_fake_bridge({ student_create: () => { throw record; } });
    const error = await failure_of(invoke_command("student_create", { input: { full_name: "علي سالم", phone: "0912" } }));
    expect(error.error).toBe(record);
    expect(error.message).toBe("رقم الهاتف غير صحيح.");
    expect(error).toBeInstanceOf(Error);
  });

  it.each([
    ["a plain text of the bridge", "invalid args `owing` for command `students_list`: missing required key owing"],
    ["an object whose code is empty", { code: "", message_ar: "x" }],
    ["an object whose code is null", { code: null, message_ar: "x" }],
    ["an object whose code is 0", { code: 0, message_ar: "x" }],
    ["an object without a code", { message: "boom" }],
    ["null", null],
    ["an Error", new Error("dropped")],
  ])("turns %s into internal with the fixed text", async (_, rejection) => {
    install_fake_bridge({ students_list: () => { throw rejection; } });
    const error = await failure_of(invoke_command("students_list", { owing: false }));
    expect(error.error).toEqual({ code: "internal", message_ar: BRIDGE_UNREACHABLE });
  });

  it("fails the same clear way when the bridge is missing", async () => {
    remove_fake_bridge();
    const error = await failure_of(invoke_command("app_info"));
    expect(error.error).toEqual({ code: "internal", message_ar: BRIDGE_UNREACHABLE });
  });

  it("turns an unknown command's refusal into internal", async () => {
    install_fake_bridge({});
    const error = await failure_of(invoke_command("home"));
    expect(error.error.code).toBe("internal");
  });

  it("hands a result asked for as text back unparsed, and refusals as the same errors", async () => {
    const record = { code: "forbidden", message_ar: "ليست لديك صلاحية: التقارير اليومية ومستحقات الطلاب." };
    install_fake_bridge({ report_run: ({ kind }) => (kind === "balances" ? { rows: [] } : Promise.reject(record)) });
    expect(await invoke_command_text("report_run", { kind: "balances", params: {} })).toBe("{\"rows\":[]}");
    expect((await failure_of(invoke_command_text("report_run", { kind: "unpaid_months", params: {} }))).error).toBe(record);
    remove_fake_bridge();
    expect((await failure_of(invoke_command_text("report_run", { kind: "balances", params: {} }))).error.code).toBe("internal");
  });
});

describe("bridge_has_key", () => {
  it.each([
    ["a bridge that says it has no key", { keyed: false }, false],
    ["a bridge with its key", { keyed: true }, true],
    ["a bridge that does not say", {}, true],
    ["no bridge at all (the start-up error tells that)", null, true],
  ])("is told by %s", (_, fields, expected) => {
    remove_fake_bridge();
    if (fields) window.__ZUVO_BRIDGE__ = { invoke: () => Promise.resolve(null), ...fields };
    expect(bridge_has_key()).toBe(expected);
    remove_fake_bridge();
  });
});
