import { beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { install_fake_bridge, refusal, type FakeBridge } from "../test/fake_bridge";
import { render_in_page } from "../test/mount";
import { useWrite } from "./write";
import type { StudentIn } from "./types";

const STUDENT = { full_name: "علي محمد سالم", phone: "0912345670" };
const CREATED = {
  student: { id: "s1", student_no: 1001, full_name: STUDENT.full_name, phone: "+218912345670", phone2: null, guardian_name: null, guardian_phone: null, gender: null, status: "active", created_at: "2026-01-02T08:00:00.000Z" },
  duplicate_warnings: [],
};

/** A new-student form reduced to its write: what the helper shows, and where. */
function NewStudent({ done }: { done: (serial: number) => void }) {
  const create = useWrite({
    write: "student_create",
    send: (backend, input: StudentIn) => backend.createStudent(input),
    fields: ["full_name", "phone"],
    on_success: (result) => done(result.student.student_no),
  });
  return (
    <>
      <button onClick={() => create.submit(STUDENT)} disabled={create.pending}>حفظ</button>
      <p data-testid="field-errors">{JSON.stringify(create.field_errors)}</p>
      <button onClick={() => create.clear_field("phone")}>تعديل الهاتف</button>
    </>
  );
}

let bridge: FakeBridge;
const user = userEvent.setup();
beforeEach(() => {
  bridge = install_fake_bridge();
});

describe("a write sent through the helper", () => {
  it("keeps the cache by its row of the table: the students list is read again, a search is not", async () => {
    bridge.answer({ student_create: () => CREATED });
    const done: number[] = [];
    const { client } = render_in_page(<NewStudent done={(no) => done.push(no)} />);
    client.setQueryData(["students", "all"], []);
    client.setQueryData(["search", "علي"], []);
    await user.click(screen.getByRole("button", { name: "حفظ" }));
    await waitFor(() => expect(done).toEqual([1001]));
    expect(client.getQueryState(["students", "all"])?.isInvalidated).toBe(true);
    expect(client.getQueryState(["search", "علي"])?.isInvalidated).toBe(false);
    expect(bridge.calls).toEqual([{ cmd: "student_create", args: { input: STUDENT } }]);
  });

  it("puts a refusal on the field it names until that field changes, and toasts one without a field", async () => {
    bridge.answer({ student_create: () => { throw refusal("validation", "رقم الهاتف غير صحيح. اكتب رقماً ليبياً مثل 0912345678.", "phone"); } });
    const { client } = render_in_page(<NewStudent done={() => undefined} />);
    client.setQueryData(["students", "all"], []);
    const field_errors = () => JSON.parse(screen.getByTestId("field-errors").textContent ?? "{}") as Record<string, string>;
    await user.click(screen.getByRole("button", { name: "حفظ" }));
    await waitFor(() => expect(field_errors()).toEqual({ phone: "رقم الهاتف غير صحيح. اكتب رقماً ليبياً مثل 0912345678." }));
    expect(client.getQueryState(["students", "all"])?.isInvalidated).toBe(false);
    await user.click(screen.getByRole("button", { name: "تعديل الهاتف" }));
    expect(field_errors()).toEqual({});

    bridge.answer({ student_create: () => { throw refusal("forbidden", "ليست لديك صلاحية: إضافة طالب."); } });
    await user.click(screen.getByRole("button", { name: "حفظ" }));
    await waitFor(() => expect(screen.getByRole("status").textContent).toContain("ليست لديك صلاحية: إضافة طالب."));
    expect(field_errors()).toEqual({});
  });

  it("sends a write once while it is pending, however often it is asked", async () => {
    let answer!: (value: unknown) => void;
    bridge.answer({ student_create: () => new Promise((resolve) => (answer = resolve)) });
    render_in_page(<NewStudent done={() => undefined} />);
    const save = screen.getByRole("button", { name: "حفظ" });
    save.click();
    save.click();
    await waitFor(() => expect(save).toHaveProperty("disabled", true));
    save.click();
    answer(CREATED);
    await waitFor(() => expect(save).toHaveProperty("disabled", false));
    expect(bridge.names()).toEqual(["student_create"]);
  });
});
