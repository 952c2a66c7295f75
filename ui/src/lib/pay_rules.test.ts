import { describe, expect, it } from "vitest";
import { check_pay_rule, describe_person_pay, describe_pay_rule, percent_to_basis_points } from "./pay_rules";
import { time_options } from "./time_options";
import type { PayRule } from "./types";

const isolated = (text: string) => `\u2066${text}\u2069`;

describe("a pay rule in words", () => {
  it.each<[PayRule, string]>([
    [{ kind: "percent_collected", percent_bp: 4000 }, `${isolated("40%")} من المحصَّل`],
    [{ kind: "percent_collected", percent_bp: 1250 }, `${isolated("12.5%")} من المحصَّل`],
    [{ kind: "percent_collected", percent_bp: 5 }, `${isolated("0.05%")} من المحصَّل`],
    [{ kind: "percent_billed", percent_bp: 0 }, `${isolated("0%")} من المستحق`],
    [{ kind: "per_hour", rate: 0 }, "0.000 د.ل للساعة"],
    [{ kind: "per_session", rate: 12500 }, "12.500 د.ل للحصة"],
    [{ kind: "fixed", amount: 150000, when: "on_group_start" }, "150.000 د.ل للمجموعة"],
    [{ kind: "fixed", amount: 1500000, when: "monthly" }, "1,500.000 د.ل شهرياً"],
  ])("%j reads %s", (rule, text) => {
    expect(describe_pay_rule(rule)).toBe(text);
  });

  const salary = { amount: 800000, start_date: "2026-01-01" };
  const salary_text = "راتب 800.000 د.ل شهرياً";
  it.each([
    ["staff without a salary", { kind: "staff", salary: null, default_pay_rule: null }, "—"],
    ["staff with a salary, whatever the rule", { kind: "staff", salary, default_pay_rule: { kind: "per_hour", rate: 5000 } }, salary_text],
    ["an instructor with a salary and a 0 % rule", { kind: "instructor", salary, default_pay_rule: { kind: "percent_collected", percent_bp: 0 } }, salary_text],
    [
      "an instructor with a salary and a 10 % rule",
      { kind: "instructor", salary, default_pay_rule: { kind: "percent_collected", percent_bp: 1000 } },
      `${salary_text} + ${isolated("10%")} من المحصَّل`,
    ],
    ["an instructor without a salary", { kind: "instructor", salary: null, default_pay_rule: { kind: "percent_billed", percent_bp: 0 } }, `${isolated("0%")} من المستحق`],
  ] as const)("a person's pay: %s", (_, person, text) => {
    expect(describe_person_pay(person)).toBe(text);
  });
});

describe("the screens' own check of a rule", () => {
  it.each<[PayRule, string | null]>([
    [{ kind: "percent_collected", percent_bp: 0 }, "النسبة بين 1 و100."],
    [{ kind: "percent_billed", percent_bp: 10001 }, "النسبة بين 1 و100."],
    [{ kind: "percent_collected", percent_bp: 1 }, null],
    [{ kind: "percent_billed", percent_bp: 10000 }, null],
    [{ kind: "per_hour", rate: 0 }, "اكتب المبلغ."],
    [{ kind: "per_session", rate: 1 }, null],
    [{ kind: "fixed", amount: 0, when: "monthly" }, "اكتب المبلغ."],
    [{ kind: "fixed", amount: 5, when: "on_group_start" }, null],
  ])("%j gives %s", (rule, message) => {
    expect(check_pay_rule(rule)).toBe(message);
  });
});

describe("a typed percentage in basis points", () => {
  it.each([
    ["40", 4000],
    ["12.5", 1250],
    ["12.", 1200],
    [".5", 50],
    ["0.05", 5],
    ["0.285", 29],
    ["0.284", 28],
    ["100", 10000],
    ["٪١٢٫٥", 1250],
    ["12 %", 1200],
    ["abc", 0],
    ["", 0],
    ["1.2.3", 0],
    [".", 0],
  ])("%s gives %d", (typed, basis_points) => {
    expect(percent_to_basis_points(typed)).toBe(basis_points);
  });
});

describe("the times a slot may take", () => {
  it("are the 72 quarter hours from 06:00 to 23:45", () => {
    expect(time_options).toHaveLength(72);
    expect([time_options[0], time_options[1], time_options[40], time_options[71]]).toEqual(["06:00", "06:15", "16:00", "23:45"]);
  });
});
