import { afterEach, describe, expect, it } from "vitest";
import { accent_check, ACCENT_TOO_LIGHT, ACCENT_UNREADABLE, apply_accent, contrast_ratio, parse_hex_colour } from "./accent";

describe("accent_check", () => {
  it.each([
    ["#a8231c", true],
    ["#A8231C", true],
    ["a8231c", true],
    ["  #0f6b78 ", true],
    ["#b42", true],
    ["#e53e25", false],
    ["#c99a2e", false],
  ])("%j passes: %s", (colour, ok) => {
    expect(accent_check(colour)).toEqual({ ok, reason: ok ? "" : ACCENT_TOO_LIGHT });
  });

  it.each(["", "#12", "#12345", "#gggggg", "red", "#a8231c1"])("%j cannot be read", (colour) => {
    expect(accent_check(colour)).toEqual({ ok: false, reason: ACCENT_UNREADABLE });
  });

  it("is decided by the page ground when white alone would pass", () => {
    // A grey between the two thresholds: readable on pure white, not on the slightly darker ground.
    const grey = "#767676";
    const rgb = parse_hex_colour(grey)!;
    expect(contrast_ratio(rgb, [255, 255, 255])).toBeGreaterThanOrEqual(4.5);
    expect(contrast_ratio(rgb, parse_hex_colour("#fbfbf8")!)).toBeLessThan(4.5);
    expect(accent_check(grey).ok).toBe(false);
  });

  it("measures the published ratios", () => {
    expect(contrast_ratio(parse_hex_colour("#a8231c")!, [255, 255, 255])).toBeCloseTo(7.19, 2);
    expect(contrast_ratio([255, 255, 255], parse_hex_colour("#e53e25")!)).toBeCloseTo(4.16, 2);
  });
});

describe("apply_accent", () => {
  afterEach(() => document.documentElement.removeAttribute("style"));

  it("sets a passing colour on the root and removes it for a failing or empty one", () => {
    const root = document.documentElement;
    apply_accent("#1f4fa3");
    expect(root.style.getPropertyValue("--zv-accent")).toBe("#1f4fa3");
    apply_accent("#e53e25");
    expect(root.style.getPropertyValue("--zv-accent")).toBe("");
    apply_accent("#1f4fa3");
    apply_accent(undefined);
    expect(root.style.getPropertyValue("--zv-accent")).toBe("");
  });
});
