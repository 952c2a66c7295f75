import { beforeEach, describe, expect, it } from "vitest";
import { screen, within } from "@testing-library/react";
import { install_fake_bridge } from "../../test/fake_bridge";
import { mount_page } from "../../test/mount";
import { SCREENS } from "./screens";

const INFO = { version: "0.1.0", data_dir: "/d", schema_version: 9, device_series: "A", needs_setup: false, center_name: "مركز النور" };
const MANAGER = { id: "m1", full_name: "سالم الورفلي", username: "admin", role: "manager", permissions: [] };

beforeEach(() => {
  install_fake_bridge({ prefs_get: () => ({}), center_get: () => null, app_info: () => INFO, auth_current: () => MANAGER });
});

describe("the screens table", () => {
  // Path parameters filled in with a sample value.
  const address = (path: string) => "#" + path.replace(/\$[A-Za-z]+/g, "x1");

  it.each(SCREENS.map((screen) => [screen.path, screen.title] as const))("opens %s with its screen, titled %s", async (path, title) => {
    mount_page(address(path));
    expect((await screen.findByRole("heading", { level: 1 })).textContent).toBe(title);
  });

  it("offers a manager one rail entry per screen with an icon, in table order", async () => {
    mount_page("#/");
    const rail = await screen.findByRole("complementary", { name: "القائمة الرئيسية" });
    await within(rail).findByText(MANAGER.full_name);
    const with_icon = SCREENS.filter((row) => "icon" in row).map((row) => row.title);
    expect(within(rail).getAllByRole("link").map((link) => link.textContent)).toEqual(with_icon);
  });
});
