import { describe, expect, it } from "vitest";
import { MONEY_CEILING_DH, read_money } from "./money";

describe("read_money", () => {
  it.each([
    ["12.5", {}, 12_500, null],
    ["١٢٫٥", {}, 12_500, null],
    ["", {}, null, null],
    ["  ", { required: true }, null, "empty"],
    ["abc", {}, null, "not_a_number"],
    ["12a", {}, null, "not_a_number"],
    [".5", {}, null, "not_a_number"],
    ["-5", {}, null, "negative"],
    ["1.2345", {}, null, "decimals"],
    ["0", {}, null, "zero"],
    ["0.000", { allow_zero: true }, 0, null],
    ["1,000,000,000", {}, MONEY_CEILING_DH, null],
    ["1000000000.001", {}, null, "too_large"],
    ["9007199254740.991", {}, null, "too_large"],
    ["99999999999999", {}, null, "too_large"],
  ] as const)("reads %j under %j as %j with %j", (text, rules, value, problem) => {
    expect(read_money(text, rules)).toEqual({ value, problem });
  });
});
