// The manager at the counter of a fresh centre: a refund of credit asks for the manager's approval
// before anything is sent, although the program would take the manager's own refund without one;
// and every voucher prints on a page of its paper (captured with Chromium's print-to-PDF, the page
// box read back with pdfinfo): a thermal roll's width and the voucher's own height, or A4 with 14 mm
// margins, as every report keeps; on a roll, a text without spaces breaks at the paper's edge.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { approve, dialog, last_toast, print_to_pdf, run, type Id } from "./support/pages";
import { bridgeResult, eventually, openPage, setUpCenter, shoot, withZuvo } from "./support/zuvo";

const PT_PER_MM = 72 / 25.4;

/** The page box of a kept printout, in millimetres (pdfinfo speaks in points). */
async function page_mm(name: string): Promise<{ width: number; height: number }> {
  const info = await run("pdfinfo", [`test-results/${name}.pdf`]);
  const [, width, height] = /^Page size:\s+([\d.]+) x ([\d.]+) pts/m.exec(info)!;
  return { width: Number(width) / PT_PER_MM, height: Number(height) / PT_PER_MM };
}

/** The voucher's height on paper, in millimetres (CSS pixels at 96 to the inch, zoom 1). */
const voucher_mm = (doc: Locator) => doc.evaluate((el) => ((el as HTMLElement).offsetHeight * 25.4) / 96);

/** The texts of a voucher drawn past the paper's sides, where a roll printer prints nothing. */
const spilled = (doc: Locator) =>
  doc.evaluate((paper) => {
    const edge = paper.getBoundingClientRect();
    const out: string[] = [];
    const walker = document.createTreeWalker(paper, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const range = document.createRange();
      range.selectNodeContents(node);
      const lines = [...range.getClientRects()];
      if (lines.some((line) => line.left < edge.left - 0.5 || line.right > edge.right + 0.5)) out.push(node.textContent ?? "");
    }
    return out;
  });

describe("the manager at the counter", () => {
  const zuvo = withZuvo();
  let page: Page;
  let problems: string[];
  let student = "";
  const refunds: Array<Record<string, unknown>> = [];

  beforeAll(async () => {
    const server = zuvo.server;
    await setUpCenter(server, { name: "مركز النور للتدريب", city: "طرابلس", address: "شارع عمر المختار", phones: ["+218912000111"], accent_primary: "#1f4fa3" });
    const made = (await bridgeResult(server, "student_create", { input: { full_name: "منى سالم علي", phone: "0912345678" } })) as { student: Id };
    student = made.student.id;
    // Paid with nothing owed: all of it is credit.
    await bridgeResult(server, "payment_commit", { input: { student_id: made.student.id, amount: 75_000, method: "cash" } });
    ({ page, problems } = await openPage(zuvo.browser, server, `/#/students/${made.student.id}`));
    page.on("request", (request) => {
      if (request.url().endsWith("/ipc/credit_refund")) refunds.push(request.postDataJSON() as Record<string, unknown>);
    });
  });

  afterAll(() => {
    expect(problems).toEqual([]);
  });

  it("asks for the approval before refunding credit, and sends the refund once, with it", async () => {
    await page.getByRole("button", { name: "استرداد الرصيد" }).click();
    const refund = dialog(page, "استرداد رصيد منى سالم علي");
    await refund.getByLabel("المبلغ").fill("50");
    await refund.getByLabel("السبب").fill("انسحبت الطالبة");
    await refund.getByRole("button", { name: "استرداد" }).click();
    const approval = dialog(page, "موافقة المدير");
    await eventually(() => approval.isVisible()).toBe(true);
    expect(await approval.locator(".approval__summary").innerText()).toBe("ردّ 50.000 د.ل إلى منى سالم علي من الخزينة.");
    expect(refunds).toEqual([]);
    await shoot(page, "manager-refund-approval-1366x768");

    // A wrong password is refused by the program and stays on the dialog.
    await approve(page, "not-the-password");
    await eventually(() => approval.getByRole("alert").count()).toBe(1);
    await approve(page);
    const voucher = page.locator("dialog[open] article.doc");
    await eventually(() => voucher.isVisible()).toBe(true);
    expect(await last_toast(page)).toMatch(/^رُدّ 50\.000 د\.ل للطالب بسند R-/);
    expect(refunds.map((sent) => sent.approval)).toEqual([
      expect.objectContaining({ manager_password: "not-the-password" }),
      expect.objectContaining({ manager_username: "salem", reason: "موافقة عند الشباك" }),
    ]);
  });

  it("prints the refund voucher on a page of the roll's width and the voucher's height", async () => {
    const doc = page.locator("dialog[open] article.doc");
    expect(await doc.getAttribute("class")).toBe("doc doc--80mm");
    const printed = await print_to_pdf(page, "manager-refund-80mm");
    expect(printed.pages).toBe(1);
    expect(printed.text).toContain("50.000");
    expect(printed.text).toContain("توقيع المستلم");
    const box = await page_mm("manager-refund-80mm");
    expect(box.width).toBeCloseTo(80, 0);
    // The voucher with 3 mm above and below, rounded up to a whole millimetre.
    const tall = (await voucher_mm(doc)) + 6;
    expect(box.height).toBeGreaterThanOrEqual(tall - 0.5);
    expect(box.height).toBeLessThanOrEqual(tall + 1.5);
    await page.keyboard.press("Escape");
  });

  it("prints the receipt on 58 mm and 80 mm rolls and on A4, each on its own page box whatever the screen's zoom", async () => {
    await page.getByRole("tab", { name: /^الإيصالات/ }).click();
    await page.locator(".zv-stub").first().click();
    const receipt = dialog(page, /^إيصال /);
    const doc = receipt.locator("article.doc");
    for (const [label, paper, width] of [["حراري 58 مم", "58mm", 58], ["حراري 80 مم", "80mm", 80]] as const) {
      await receipt.getByRole("button", { name: label }).click();
      await eventually(() => doc.getAttribute("class")).toBe(`doc doc--${paper}`);
      const printed = await print_to_pdf(page, `manager-receipt-${paper}`);
      expect(printed.pages, paper).toBe(1);
      expect(printed.text).toContain("75.000");
      const box = await page_mm(`manager-receipt-${paper}`);
      expect(box.width, paper).toBeCloseTo(width, 0);
      const tall = (await voucher_mm(doc)) + 6;
      expect(box.height, paper).toBeGreaterThanOrEqual(tall - 0.5);
      expect(box.height, paper).toBeLessThanOrEqual(tall + 1.5);
    }
    // On a large screen the page is drawn larger by its zoom steps; the paper is not.
    await page.setViewportSize({ width: 2400, height: 1350 });
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).zoom)).not.toBe("1");
    await print_to_pdf(page, "manager-receipt-80mm-zoomed");
    expect(await page_mm("manager-receipt-80mm-zoomed")).toEqual(await page_mm("manager-receipt-80mm"));
    await page.setViewportSize({ width: 1366, height: 768 });
    await receipt.getByRole("button", { name: "A4" }).click();
    await eventually(() => doc.getAttribute("class")).toBe("doc doc--a4");
    const printed = await print_to_pdf(page, "manager-receipt-a4");
    expect(printed.pages).toBe(1);
    expect(await run("pdfinfo", ["test-results/manager-receipt-a4.pdf"])).toMatch(/Page size:.*\(A4\)/);
    // 14 mm margins: the voucher's first line starts 14 mm (about 40 pt) below the top of the page.
    const layout = await run("pdftotext", ["-bbox", "-f", "1", "-l", "1", "test-results/manager-receipt-a4.pdf", "-"]);
    const top = Math.min(...[...layout.matchAll(/<word xMin="[\d.]+" yMin="([\d.]+)"/g)].map((word) => Number(word[1])));
    expect(top).toBeGreaterThanOrEqual(14 * PT_PER_MM - 1);
    await receipt.getByRole("button", { name: "إغلاق" }).first().click();
  });

  it("breaks a bank reference and a web address in the footer at the roll's edge", async () => {
    const reference = "LY83002048000020100120361LY83002048";
    await bridgeResult(zuvo.server, "center_save", { patch: { receipt_footer: "تابعونا: https://www.facebook.com/markaz.alnoor.training.tripoli" } });
    const paid = (await bridgeResult(zuvo.server, "payment_commit", { input: { student_id: student, amount: 5_000, method: "transfer", transfer_ref: reference } })) as { serial: string };
    await page.reload();
    await page.evaluate(() => (location.hash = "#/finance"));
    await page.locator(".zv-stub").filter({ hasText: paid.serial }).click();
    const receipt = dialog(page, `إيصال ${paid.serial}`);
    const doc = receipt.locator("article.doc");
    await eventually(() => doc.innerText()).toContain("markaz.alnoor");
    for (const [label, paper] of [["حراري 58 مم", "58mm"], ["حراري 80 مم", "80mm"]] as const) {
      await receipt.getByRole("button", { name: label }).click();
      await eventually(() => doc.getAttribute("class")).toBe(`doc doc--${paper}`);
      expect(await spilled(doc), paper).toEqual([]);
      expect((await doc.innerText()).replace(/\s/g, ""), paper).toContain(reference);
      await shoot(page, `manager-receipt-long-reference-${paper}`);
    }
    await receipt.getByRole("button", { name: "إغلاق" }).first().click();
  });

  it("keeps a report on A4 after a voucher on a roll was shown", async () => {
    await page.evaluate(() => (location.hash = "#/reports/daily_cash"));
    const sheet = page.locator(".report-sheet");
    await eventually(() => sheet.isVisible()).toBe(true);
    await eventually(() => sheet.innerText()).toContain("75.000");
    const printed = await print_to_pdf(page, "manager-report-after-roll");
    expect(printed.text).toContain("75.000");
    expect(await run("pdfinfo", ["test-results/manager-report-after-roll.pdf"])).toMatch(/Page size:.*\(A4\)/);
  });
});
