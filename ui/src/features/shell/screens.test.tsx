import { beforeEach, describe, expect, it } from "vitest";
import { screen, within } from "@testing-library/react";
import { install_fake_bridge } from "../../test/fake_bridge";
import { mount_page } from "../../test/mount";
import { MANAGER, profile, signed_in } from "../../test/records";
import { SCREENS } from "./screens";

beforeEach(() => {
  install_fake_bridge({ ...signed_in(), student_get: () => profile() });
});

/** The level-one heading each screen opens with: its title, unless the screen names itself otherwise. */
const HEADINGS: Record<string, RegExp> = {
  "/": /^(صباح|مساء) الخير، سالم$/,
  "/students/$studentId": /^أحمد علي الترهوني$/,
  // A kind the catalogue does not know keeps the plain heading.
  "/reports/$kind": /^تقرير$/,
  "/schedule": /^الجدول الأسبوعي$/,
};

describe("the screens table", () => {
  // Path parameters filled in with a sample value.
  const address = (path: string) => "#" + path.replace(/\$[A-Za-z]+/g, "x1");

  it.each(SCREENS.map((screen) => [screen.path, screen.title] as const))("opens %s with its screen, titled %s", async (path, title) => {
    mount_page(address(path));
    const heading = await screen.findByRole("heading", { level: 1, name: HEADINGS[path] ?? title });
    expect(heading).toBeTruthy();
  });

  it("offers a manager one rail entry per screen with an icon, in table order", async () => {
    mount_page("#/");
    const rail = await screen.findByRole("complementary", { name: "القائمة الرئيسية" });
    await within(rail).findByText(MANAGER.full_name);
    const with_icon = SCREENS.filter((row) => "icon" in row).map((row) => row.title);
    expect(within(rail).getAllByRole("link").map((link) => link.textContent)).toEqual(with_icon);
  });
});
