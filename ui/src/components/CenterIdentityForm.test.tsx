import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { ACCENT_PRESETS, CenterIdentityForm, LOGO_MAX_BYTES, LOGO_UNREADABLE, type CenterIdentityValue } from "./CenterIdentityForm";
import { accent_check } from "../lib/accent";
import { image_decodes } from "../lib/image";

// The simulated DOM decodes no image: the browser tests decode real files; here every file decodes
// unless a test says otherwise.
vi.mock("../lib/image", () => ({ image_decodes: vi.fn(() => Promise.resolve(true)) }));


function Owner({ start, seen }: { start: CenterIdentityValue; seen?: (value: CenterIdentityValue) => void }) {
  const [value, set_value] = useState(start);
  return (
    <CenterIdentityForm
      value={value}
      onChange={(next) => {
        seen?.(next);
        set_value(next);
      }}
    />
  );
}

const preview = () => screen.getByRole("group", { name: "معاينة" });
const checked = () => screen.getAllByRole("radio").filter((r) => r.getAttribute("aria-checked") === "true").map((r) => r.getAttribute("aria-label"));
const choose = (bytes: number, type = "image/png") =>
  fireEvent.change(screen.getByTestId("logo-file"), { target: { files: [new File([new Uint8Array(bytes)], "logo.png", { type })] } });

describe("the centre identity form", () => {
  it("lets every preset of the identity form pass", () => {
    expect(ACCENT_PRESETS.filter((preset) => !accent_check(preset.colour).ok)).toEqual([]);
  });

  it("checks the preset written in capitals and none for a colour outside the presets", async () => {
    render(<Owner start={{ name: "مركز النور", accent_primary: "#A8231C" }} />);
    expect(checked()).toEqual(["أحمر غدامسي"]);
    await userEvent.click(screen.getByRole("radio", { name: "أزرق" }));
    expect(checked()).toEqual(["أزرق"]);
    expect(preview().style.getPropertyValue("--zv-accent")).toBe("#1f4fa3");
    fireEvent.input(screen.getByLabelText("لون مخصّص"), { target: { value: "#123456" } });
    expect(checked()).toEqual([]);
  });

  it("warns about a colour that fails and keeps the preview in the page's accent until a preset is chosen", async () => {
    render(<Owner start={{ name: "", accent_primary: "#e53e25" }} />);
    expect(screen.getByRole("alert").textContent).toContain("هذا اللون فاتح جداً");
    expect(preview().style.getPropertyValue("--zv-accent")).toBe("");
    // An empty name shows the placeholder and the product's initial.
    expect(within(preview()).getByText("اسم المركز")).toBeTruthy();
    expect(preview().querySelector(".mini__mark")!.textContent).toBe("ز");
    await userEvent.click(screen.getByRole("radio", { name: "فيروزي" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("takes a logo of exactly the limit, refuses one byte more, and removes it on request", async () => {
    const seen = vi.fn<(value: CenterIdentityValue) => void>();
    render(<Owner start={{ name: "معهد الأمل", accent_primary: "#a8231c" }} seen={seen} />);
    choose(LOGO_MAX_BYTES + 1);
    expect(screen.getByText("حجم الشعار كبير. اختر صورة أصغر من 512 كيلوبايت.")).toBeTruthy();
    expect(seen).not.toHaveBeenCalled();

    choose(LOGO_MAX_BYTES, "image/svg+xml");
    await waitFor(() => expect(screen.getByAltText("شعار المركز")).toBeTruthy());
    expect(seen.mock.calls.at(-1)![0].logo_data_url).toMatch(/^data:image\/svg\+xml;base64,/);
    expect(screen.queryByText("حجم الشعار كبير. اختر صورة أصغر من 512 كيلوبايت.")).toBeNull();
    expect(screen.getByRole("button", { name: "تغيير الشعار" })).toBeTruthy();

    await userEvent.click(screen.getByRole("button", { name: "إزالة" }));
    expect("logo_data_url" in seen.mock.calls.at(-1)![0]).toBe(false);
    expect(screen.queryByAltText("شعار المركز")).toBeNull();
    expect(preview().querySelector(".mini__mark")!.textContent).toBe("أ");
  });

  it("refuses a file the page cannot draw and keeps the logo it had", async () => {
    const seen = vi.fn();
    render(<Owner start={{ name: "معهد الأمل", accent_primary: "#a8231c", logo_data_url: "data:image/png;base64,AAAA" }} seen={seen} />);
    vi.mocked(image_decodes).mockResolvedValueOnce(false);
    choose(100);
    expect(await screen.findByText(LOGO_UNREADABLE)).toBeTruthy();
    expect(seen).not.toHaveBeenCalled();
    expect(screen.getByAltText<HTMLImageElement>("شعار المركز").src).toBe("data:image/png;base64,AAAA");
    // Removing the logo is a change of the field: its error goes.
    await userEvent.click(screen.getByRole("button", { name: "إزالة" }));
    expect(screen.queryByText(LOGO_UNREADABLE)).toBeNull();
  });

  it("makes the seven swatches one Tab stop that the arrow keys move through, right to left", async () => {
    document.documentElement.dir = "rtl";
    const user = userEvent.setup();
    render(<Owner start={{ name: "مركز النور", accent_primary: "#1f4fa3" }} />);
    await user.click(screen.getByLabelText("اسم المركز"));
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "رفع شعار" }));
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole("radio", { name: "أزرق" }));
    await user.tab();
    expect(document.activeElement).toBe(screen.getByLabelText("لون مخصّص"));

    await user.tab({ shift: true });
    await user.keyboard("{ArrowLeft}");
    expect(checked()).toEqual(["فيروزي"]);
    expect(document.activeElement).toBe(screen.getByRole("radio", { name: "فيروزي" }));
    await user.keyboard("{ArrowRight}{ArrowRight}");
    expect(checked()).toEqual(["أخضر زيتوني"]);
    await user.keyboard("{ArrowUp}{ArrowUp}");
    expect(checked()).toEqual(["رمادي فحمي"]);
    await user.keyboard("{ArrowDown}");
    expect(checked()).toEqual(["أحمر غدامسي"]);
    await user.keyboard("{End}");
    expect(checked()).toEqual(["رمادي فحمي"]);
    expect(screen.getAllByRole("radio").filter((radio) => radio.tabIndex === 0).map((radio) => radio.getAttribute("aria-label"))).toEqual(["رمادي فحمي"]);
    document.documentElement.removeAttribute("dir");
  });
});
