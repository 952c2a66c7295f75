import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { install_fake_bridge, refusal, type FakeBridge } from "../../test/fake_bridge";
import { mount_page } from "../../test/mount";
import { button, input, retype as retype_as } from "../../test/queries";

const INFO = { version: "0.1.0", data_dir: "/d", schema_version: 9, device_series: "A", needs_setup: false, center_name: "مركز النور" };
const MANAGER = { id: "m1", full_name: "سالم الورفلي", username: "admin", role: "manager", permissions: [] };
const CLERK = { id: "r1", full_name: "هدى", username: "huda", role: "receptionist", permissions: ["students.view"] };
const CHECK = { printers: [], data_dir: "/d", disk_free_mb: 40_000 };

let bridge: FakeBridge;
const user = userEvent.setup();

beforeEach(() => {
  bridge = install_fake_bridge({ prefs_get: () => ({}), center_get: () => null, app_info: () => INFO, auth_current: () => null });
});
afterEach(() => {
  document.documentElement.removeAttribute("style");
  delete (window.screen as unknown as Record<string, unknown>).width;
  delete (window.screen as unknown as Record<string, unknown>).height;
});

const retype = (label: string, text: string) => retype_as(user, label, text);

describe("the first run", () => {
  it("checks the identity, saves it, creates the manager, checks the device and opens the application", async () => {
    let signed_in: typeof MANAGER | null = null;
    bridge.answer({
      app_info: () => ({ ...INFO, needs_setup: signed_in === null, center_name: null }),
      auth_current: () => signed_in,
      center_save: () => ({}),
      setup_create_manager: (args) => {
        signed_in = MANAGER;
        return { ...MANAGER, ...(args.input as object) };
      },
      setup_system_check: () => CHECK,
    });
    Object.defineProperties(window.screen, { width: { value: 1366, configurable: true }, height: { value: 768, configurable: true } });
    mount_page("#/setup");

    await screen.findByRole("heading", { name: "هوية المركز" });
    await retype("اسم المركز", "مر");
    await retype("المدينة", "ط");
    await retype("هاتف المركز (اختياري)", "12345");
    await user.click(button("التالي"));
    expect(screen.getByText("اكتب اسم المركز.")).toBeTruthy();
    expect(screen.getByText("اكتب المدينة.")).toBeTruthy();
    expect(screen.getByText("رقم الهاتف غير صحيح. مثال: 0912345678")).toBeTruthy();
    expect(bridge.names()).not.toContain("center_save");

    await retype("اسم المركز", "  مركز النور  ");
    await retype("المدينة", "طرابلس");
    await retype("هاتف المركز (اختياري)", "٠٠٢١٨ ٩١ ٢٣٤ ٥٦٧٨");
    await user.click(button("التالي"));
    await screen.findByRole("heading", { name: "حساب المدير" });
    expect(bridge.calls.find((c) => c.cmd === "center_save")!.args).toEqual({
      patch: { name: "مركز النور", logo_data_url: "", accent_primary: "#a8231c", city: "طرابلس", phones: ["+218912345678"] },
    });

    expect(button("إنشاء الحساب").disabled).toBe(true);
    await user.type(input("الاسم الكامل"), " سالم الورفلي ");
    await user.type(input("اسم المستخدم"), "admin");
    await user.type(input("كلمة المرور"), "s3cret-pass");
    await user.type(input("تأكيد كلمة المرور"), "s3cret-pass{Enter}");
    await screen.findByRole("heading", { name: "فحص الجهاز" });
    expect(bridge.calls.find((c) => c.cmd === "setup_create_manager")!.args).toEqual({
      input: { full_name: "سالم الورفلي", username: "admin", password: "s3cret-pass" },
    });

    // No printer and no backup folder; the screen is 1366×768.
    await screen.findByText("2 بنود تحتاج انتباهاً.");
    await user.click(button("ابدأ استخدام زُوفُو"));
    const rail = await screen.findByRole("complementary", { name: "القائمة الرئيسية" });
    expect(within(rail).getAllByRole("link")).toHaveLength(8);
    expect(window.location.hash).toBe("#/");
  });

  it.each([
    { case: "a weak password", rejection: refusal("validation", "كلمة المرور سهلة التخمين؛ اختر غيرها.") },
    { case: "a taken user name", rejection: refusal("validation", "اسم المستخدم مستخدم من قبل.") },
    { case: "an existing manager", rejection: refusal("forbidden", "حساب المدير موجود مسبقاً.") },
  ])("keeps the refusal of $case under the confirmation field until the next attempt", async ({ rejection }) => {
    bridge.answer({
      app_info: () => ({ ...INFO, needs_setup: true }),
      center_save: () => ({}),
      setup_create_manager: () => { throw rejection; },
    });
    mount_page();
    await screen.findByRole("heading", { name: "هوية المركز" });
    expect(input("اسم المركز").value).toBe("مركز النور");
    await user.click(button("التالي"));
    await screen.findByRole("heading", { name: "حساب المدير" });
    await user.type(input("الاسم الكامل"), "سالم");
    await user.type(input("اسم المستخدم"), "admin");
    await user.type(input("كلمة المرور"), "password");
    await user.type(input("تأكيد كلمة المرور"), "password");
    await user.click(button("إنشاء الحساب"));
    const field = input("تأكيد كلمة المرور").closest(".zv-field") as HTMLElement;
    expect((await within(field).findByRole("alert")).textContent).toBe(rejection.message_ar);
    expect(screen.getAllByRole("alert")).toHaveLength(1);
    await user.type(input("الاسم الكامل"), " الورفلي");
    expect(within(field).getByRole("alert").textContent).toBe(rejection.message_ar);
  });
});

describe("the first run, item by item", () => {
  const STORED = {
    name: "مركز النور", city: "مصراتة", phones: ["+218912345678"], accent_primary: "#0f6b78",
    logo_data_url: "data:image/png;base64,iVBORw0KGgo=", digits: "western", show_zero_decimals: true,
    billing: { first_month_mode: "full", default_refund_policy: "ask" }, printers: { receipt_paper: "80mm" },
  };

  it("starts the identity step from the centre already stored, and saves it back unchanged", async () => {
    // The page was reloaded after the first step was saved: no account exists yet.
    bridge.answer({ app_info: () => ({ ...INFO, needs_setup: true }), center_get: () => STORED, center_save: () => STORED });
    mount_page();
    await screen.findByRole("heading", { name: "هوية المركز" });
    expect(input("اسم المركز").value).toBe("مركز النور");
    expect(input("المدينة").value).toBe("مصراتة");
    expect(input("هاتف المركز (اختياري)").value).toBe("091 234 5678");
    expect(screen.getByRole("radio", { name: "فيروزي" }).getAttribute("aria-checked")).toBe("true");
    expect(screen.getByAltText<HTMLImageElement>("شعار المركز").src).toBe(STORED.logo_data_url);

    await user.click(button("التالي"));
    await screen.findByRole("heading", { name: "حساب المدير" });
    expect(bridge.calls.find((c) => c.cmd === "center_save")!.args).toEqual({
      patch: { name: "مركز النور", logo_data_url: STORED.logo_data_url, accent_primary: "#0f6b78", city: "مصراتة", phones: ["+218912345678"] },
    });
  });

  it("drops a field's error as soon as that field changes, and keeps the others", async () => {
    bridge.answer({ app_info: () => ({ ...INFO, needs_setup: true, center_name: null }) });
    mount_page();
    await screen.findByRole("heading", { name: "هوية المركز" });
    await retype("المدينة", "");
    await retype("هاتف المركز (اختياري)", "12");
    await user.click(button("التالي"));
    const shown = () => screen.queryAllByRole("alert").map((alert) => alert.textContent);
    expect(shown()).toEqual(["اكتب اسم المركز.", "اكتب المدينة.", "رقم الهاتف غير صحيح. مثال: 0912345678"]);

    await user.type(input("اسم المركز"), "م");
    expect(shown()).toEqual(["اكتب المدينة.", "رقم الهاتف غير صحيح. مثال: 0912345678"]);
    await user.type(input("المدينة"), "ط");
    expect(shown()).toEqual(["رقم الهاتف غير صحيح. مثال: 0912345678"]);
    await user.type(input("هاتف المركز (اختياري)"), "3");
    expect(shown()).toEqual([]);
    expect(input("هاتف المركز (اختياري)").getAttribute("aria-invalid")).toBeNull();
  });

  it("puts the focus on each step's first field or heading, then on the screen's heading", async () => {
    let signed_in: typeof MANAGER | null = null;
    bridge.answer({
      app_info: () => ({ ...INFO, needs_setup: signed_in === null }),
      auth_current: () => signed_in,
      center_save: () => ({}),
      setup_create_manager: () => (signed_in = MANAGER),
      setup_system_check: () => CHECK,
    });
    mount_page();
    await screen.findByRole("heading", { name: "هوية المركز" });
    expect(document.activeElement).toBe(input("اسم المركز"));
    await user.click(button("التالي"));
    await screen.findByRole("heading", { name: "حساب المدير" });
    expect(document.activeElement).toBe(input("الاسم الكامل"));
    await user.type(input("الاسم الكامل"), "سالم");
    await user.type(input("اسم المستخدم"), "admin");
    await user.type(input("كلمة المرور"), "s3cret-pass");
    await user.type(input("تأكيد كلمة المرور"), "s3cret-pass{Enter}");
    const check_heading = await screen.findByRole("heading", { name: "فحص الجهاز" });
    expect(document.activeElement).toBe(check_heading);
    await user.click(button("ابدأ استخدام زُوفُو"));
    // The home screen gives its student search the focus.
    await screen.findByRole("heading", { level: 1, name: /الخير/ });
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("searchbox")));
  });
});

describe("signing in and out", () => {
  it("signs in, shows what the user may open, and signs out back to the form", async () => {
    let signed_in: typeof CLERK | null = null;
    bridge.answer({
      auth_current: () => signed_in,
      auth_login: (args) => {
        if (args.password !== "right-pass") throw refusal("approval_invalid", "اسم المستخدم أو كلمة المرور غير صحيحة.");
        signed_in = CLERK;
        return CLERK;
      },
      auth_logout: () => {
        signed_in = null;
        return null;
      },
      center_get: () => ({ ...INFO, name: "مركز النور", city: "طرابلس", address: "شارع النصر، الدور الثاني", phones: [], accent_primary: "#1f4fa3" }),
    });
    mount_page("#/students");

    await screen.findByRole("heading", { name: "تسجيل الدخول" });
    expect(screen.getByText("الإصدار 0.1.0")).toBeTruthy();
    expect(button("دخول").disabled).toBe(true);
    await user.type(input("اسم المستخدم"), " huda ");
    await user.type(input("كلمة المرور"), "wrong{Enter}");
    await screen.findByText("اسم المستخدم أو كلمة المرور غير صحيحة.");
    expect(input("اسم المستخدم").value).toBe(" huda ");
    await user.type(input("كلمة المرور"), "x");
    expect(screen.queryByText("اسم المستخدم أو كلمة المرور غير صحيحة.")).toBeNull();

    await retype("كلمة المرور", "right-pass");
    await user.click(button("دخول"));
    const rail = await screen.findByRole("complementary", { name: "القائمة الرئيسية" });
    await within(rail).findByText("هدى");
    expect(within(rail).getAllByRole("link").map((link) => link.textContent)).toEqual(["الرئيسية", "الطلاب"]);
    expect(within(rail).getByRole("link", { name: "الطلاب" }).getAttribute("aria-current")).toBe("page");
    expect(within(rail).getByText("طرابلس · شارع النصر")).toBeTruthy();
    expect(within(rail).getByText("استقبال")).toBeTruthy();
    expect(document.documentElement.style.getPropertyValue("--zv-accent")).toBe("#1f4fa3");
    expect(bridge.calls.filter((c) => c.cmd === "auth_login").at(-1)!.args).toEqual({ username: " huda ", password: "right-pass" });

    await user.click(button("تسجيل الخروج"));
    await screen.findByRole("heading", { name: "تسجيل الدخول" });
    expect(bridge.names()).toContain("auth_logout");
  });

  it("opens any route by its fragment and shows unknown ones as not found, with the rail", async () => {
    bridge.answer({ auth_current: () => CLERK });
    mount_page("#/finance");
    await screen.findByRole("heading", { name: "المالية" });
    expect(screen.queryByRole("link", { name: "المالية" })).toBeNull();
    cleanup();
    mount_page("#/no-such-screen");
    await screen.findByRole("heading", { name: "الصفحة غير موجودة" });
    expect(screen.getByRole("link", { name: "العودة إلى الرئيسية" })).toBeTruthy();
    expect(screen.getByRole("complementary", { name: "القائمة الرئيسية" })).toBeTruthy();
  });

  it("never shows the wizard behind the gate: /setup goes home", async () => {
    bridge.answer({ auth_current: () => MANAGER });
    mount_page("#/setup");
    await screen.findByRole("heading", { level: 1, name: /الخير/ });
    expect(window.location.hash).toBe("#/");
    expect(bridge.names()).not.toContain("center_save");
  });
});

describe("the start-up error", () => {
  it("shows the unreachable engine when app_info is refused by the bridge", async () => {
    bridge.answer({ app_info: () => { throw "state not managed for field `state` on command `app_info`"; } });
    mount_page();
    await screen.findByRole("heading", { name: "تعذّر تشغيل البرنامج" });
    expect(screen.getByText("تعذّر الاتصال بمحرك البرنامج.")).toBeTruthy();
    // The error page reads app_info once more when shown, and only once.
    const reads = () => bridge.names().filter((name) => name === "app_info").length;
    await waitFor(() => expect(reads()).toBe(2));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(reads()).toBe(2);
    expect(screen.getByRole("heading", { name: "تعذّر تشغيل البرنامج" })).toBeTruthy();
  });
});
