import { beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ApprovalDialog, Button, useToast } from ".";
import { useApprovalFlow, type ApprovalFlowOptions } from "../lib/approval";
import { is_ui_error } from "../lib/bridge";
import { error_text } from "../lib/errors";
import { useWrite } from "../lib/write";
import { install_fake_bridge, refusal, type FakeBridge } from "../test/fake_bridge";
import { render_in_page } from "../test/mount";
import type { ApprovalIn } from "../lib/types";

const NEEDS_APPROVAL = refusal("needs_approval", "هذه العملية تحتاج موافقة المدير.");
const WRONG_PASSWORD = refusal("approval_invalid", "اسم المستخدم أو كلمة المرور غير صحيحة.", "manager_password");
const VOIDED = { id: "p1", serial: "A-000012", status: "void" };

/** A receipt screen's void action, wired as every user of the approval flow is. */
function VoidAction({ dialog_failure }: { dialog_failure?: ApprovalFlowOptions<unknown>["on_dialog_failure"] }) {
  const toast = useToast();
  const void_receipt = useWrite({
    write: "receipt_void",
    send: (backend, approval: ApprovalIn | null) => backend.voidReceipt("p1", approval),
  });
  const flow = useApprovalFlow<{ serial: string }>({
    on_success: (receipt) => toast(`أُلغي الإيصال ${receipt.serial}.`),
    on_first_failure: (error) => toast(error_text(error, "تعذّر الإلغاء."), "error"),
    on_dialog_failure: dialog_failure,
    fallback: "تعذّر الإلغاء.",
  });
  return (
    <>
      <Button busy={flow.pending && !flow.dialog.open} onClick={() => flow.start(void_receipt.run)}>
        إلغاء الإيصال
      </Button>
      <ApprovalDialog action="إلغاء الإيصال" summary="الإيصال A-000012" {...flow.dialog} />
    </>
  );
}

let bridge: FakeBridge;
const user = userEvent.setup();

function show(dialog_failure?: ApprovalFlowOptions<unknown>["on_dialog_failure"]) {
  render_in_page(<VoidAction dialog_failure={dialog_failure} />);
}

const start = () => user.click(screen.getByRole("button", { name: "إلغاء الإيصال" }));
const dialog = () => screen.queryByRole("dialog");
const field = (name: string) => within(dialog()!).getByLabelText<HTMLInputElement>(name);
const approve_button = () => within(dialog()!).getByRole("button", { name: "موافقة وحفظ" });
const toasts = () => screen.getByRole("status").textContent;

async function fill(username: string, password: string, reason: string) {
  for (const [label, text] of [["اسم مستخدم المدير", username], ["كلمة مرور المدير", password], ["السبب", reason]]) {
    await user.clear(field(label));
    if (text) await user.type(field(label), text);
  }
}

beforeEach(() => {
  bridge = install_fake_bridge();
});

describe("the approval flow", () => {
  it("sends a manager's own write once, without approval and without the dialog", async () => {
    bridge.answer({ receipt_void: () => VOIDED });
    show();
    await start();
    await waitFor(() => expect(toasts()).toContain("أُلغي الإيصال A-000012."));
    expect(bridge.calls).toEqual([{ cmd: "receipt_void", args: { id: "p1", approval: null } }]);
    expect(dialog()).toBeNull();
  });

  it("shows a refusal of the first attempt as an error toast and opens no dialog", async () => {
    bridge.answer({ receipt_void: () => { throw refusal("forbidden", "ليست لديك صلاحية: إلغاء الإيصالات."); } });
    show();
    await start();
    await waitFor(() => expect(toasts()).toContain("ليست لديك صلاحية: إلغاء الإيصالات."));
    expect(dialog()).toBeNull();
    expect(bridge.calls).toHaveLength(1);
  });

  it("asks for a manager on needs_approval and resends the same write with the approval as typed", async () => {
    let attempts = 0;
    bridge.answer({
      receipt_void: (args) => {
        attempts += 1;
        if (!args.approval) throw NEEDS_APPROVAL;
        if (attempts === 2) throw WRONG_PASSWORD;
        return VOIDED;
      },
    });
    show();
    await start();
    await waitFor(() => expect(dialog()).not.toBeNull());
    expect(within(dialog()!).getByText("إلغاء الإيصال يحتاج موافقة المدير. يكتب المدير بياناته هنا.")).toBeTruthy();
    expect(within(dialog()!).getByText("الإيصال A-000012")).toBeTruthy();
    expect(document.activeElement).toBe(field("كلمة مرور المدير"));
    expect(toasts()).toBe("");

    // A reason of two letters padded with spaces is not enough.
    await fill("boss", "wrong", "  ab  ");
    expect(approve_button()).toHaveProperty("disabled", true);
    await fill(" boss ", "wrong", "خصم الإخوة");
    expect(approve_button()).toHaveProperty("disabled", false);

    await user.click(approve_button());
    await waitFor(() => expect(within(dialog()!).getByRole("alert").textContent).toBe(WRONG_PASSWORD.message_ar));
    expect(field("اسم مستخدم المدير").value).toBe(" boss ");
    expect(field("السبب").value).toBe("خصم الإخوة");

    // Enter in a field sends it again.
    await user.clear(field("كلمة مرور المدير"));
    await user.type(field("كلمة مرور المدير"), "right{Enter}");
    await waitFor(() => expect(dialog()).toBeNull());
    expect(toasts()).toContain("أُلغي الإيصال A-000012.");
    expect(bridge.calls.map((call) => call.args)).toEqual([
      { id: "p1", approval: null },
      { id: "p1", approval: { manager_username: " boss ", manager_password: "wrong", reason: "خصم الإخوة" } },
      { id: "p1", approval: { manager_username: " boss ", manager_password: "right", reason: "خصم الإخوة" } },
    ]);
  });

  it("sends nothing on cancel and shows empty fields when opened again", async () => {
    bridge.answer({ receipt_void: () => { throw NEEDS_APPROVAL; } });
    show();
    await start();
    await waitFor(() => expect(dialog()).not.toBeNull());
    await fill("boss", "secret", "سبب الإلغاء");
    await user.click(within(dialog()!).getByRole("button", { name: "إلغاء" }));
    expect(dialog()).toBeNull();
    expect(bridge.calls).toHaveLength(1);

    await start();
    await waitFor(() => expect(dialog()).not.toBeNull());
    expect(["اسم مستخدم المدير", "كلمة مرور المدير", "السبب"].map((label) => field(label).value)).toEqual(["", "", ""]);
  });

  it("shows the fallback on the dialog for a failure that carries no error record", async () => {
    bridge.answer({ receipt_void: (args) => { throw args.approval ? "dropped" : NEEDS_APPROVAL; } });
    show();
    await start();
    await waitFor(() => expect(dialog()).not.toBeNull());
    await fill("boss", "secret", "سبب الإلغاء");
    await user.click(approve_button());
    // The bridge's own refusals all read as an unreachable engine.
    await waitFor(() => expect(within(dialog()!).getByRole("alert").textContent).toBe("تعذّر الاتصال بمحرك البرنامج."));
  });

  it("lets a screen keep only approval_invalid on the dialog and toast the rest while it stays open", async () => {
    bridge.answer({ receipt_void: (args) => { throw args.approval ? refusal("validation", "المجموعة ممتلئة.") : NEEDS_APPROVAL; } });
    const toast_messages: string[] = [];
    show((error) => {
      if (is_ui_error(error) && error.error.code === "approval_invalid") return error.error.message_ar;
      toast_messages.push(error_text(error));
      return null;
    });
    await start();
    await waitFor(() => expect(dialog()).not.toBeNull());
    await fill("boss", "secret", "سبب الخصم");
    await user.click(approve_button());
    await waitFor(() => expect(toast_messages).toEqual(["المجموعة ممتلئة."]));
    expect(dialog()).not.toBeNull();
    expect(within(dialog()!).queryByRole("alert")).toBeNull();
  });

  it("drops the error on the password field once the manager types a new password", async () => {
    bridge.answer({ receipt_void: (args) => { throw args.approval ? WRONG_PASSWORD : NEEDS_APPROVAL; } });
    show();
    await start();
    await waitFor(() => expect(dialog()).not.toBeNull());
    await fill("boss", "wrong", "سبب الإلغاء");
    await user.click(approve_button());
    await waitFor(() => expect(within(dialog()!).getByRole("alert").textContent).toBe(WRONG_PASSWORD.message_ar));
    await user.type(field("اسم مستخدم المدير"), "x");
    expect(within(dialog()!).getByRole("alert").textContent).toBe(WRONG_PASSWORD.message_ar);
    await user.type(field("كلمة مرور المدير"), "1");
    expect(within(dialog()!).queryByRole("alert")).toBeNull();
  });
});
