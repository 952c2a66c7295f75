import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import type { CenterView, ReceiptPaper } from "../lib/types";
import { CENTER, receipt } from "../test/records";
import { ExpenseDoc, ReceiptDoc, RefundVoucher, roll_page_rule } from "./vouchers";

const center = { ...CENTER, time_format: "24h" } as CenterView;
const bare = { ...center, address: undefined, phones: [], logo_data_url: undefined, receipt_footer: undefined } as CenterView;

const texts = (root: ParentNode, selector: string) => [...root.querySelectorAll(selector)].map((el) => el.textContent);

describe("the receipt", () => {
  it("lists the allocations, then the credit, then the amount received, and what is left never below 0", () => {
    const { container } = render(
      <ReceiptDoc
        receipt={receipt({
          allocations: [{ label: "القسط 1", amount: 90_000 }, { label: "القسط 2", amount: 5_000 }],
          credit_added: 5_000,
          amount: 100_000,
          balance_after: -5_000,
          method: "transfer",
          transfer_ref: "TR-77",
        })}
        center={{ ...center, receipt_footer: "شكراً لكم" }}
        paper="80mm"
        copy={false}
      />,
    );
    expect(texts(container, "tbody tr")).toEqual(["القسط 190.000", "القسط 25.000", "رصيد مقدّم5.000"]);
    expect(texts(container, "tfoot tr")).toEqual(["المبلغ المستلم100.000 د.ل"]);
    expect(texts(container, ".doc__after b")).toEqual(["0.000"]);
    expect(texts(container, ".doc__meta dd")[2]).toBe("تحويل مصرفي · TR-77");
    expect(texts(container, ".doc__head span")).toEqual(["مركز النور للتدريب", "طرابلس · شارع عمر المختار", "091 234 5678"]);
    expect(texts(container, ".doc__foot p")).toEqual(["المستلم: سالم الورفلي", "شكراً لكم"]);
    expect(container.querySelector("article")!.getAttribute("aria-label")).toBe("إيصال A-000007");
  });

  it("stamps a void copy twice, and keeps a bare centre's head to its name and city", () => {
    const { container } = render(
      <ReceiptDoc receipt={receipt({ status: "void", allocations: [], credit_added: 150_000, issued_by: "" })} center={bare} paper="58mm" copy />,
    );
    expect(container.querySelector("article")!.className).toBe("doc doc--58mm");
    expect(texts(container, ".doc__copy, .doc__void")).toEqual(["نسخة", "ملغى"]);
    expect(texts(container, ".doc__head span")).toEqual(["مركز النور للتدريب", "طرابلس"]);
    expect(texts(container, "tbody tr")).toEqual(["رصيد مقدّم150.000"]);
    expect(texts(container, ".doc__foot p")).toEqual(["المستلم: "]);
  });
});

describe("the refund voucher", () => {
  it("prints on the centre's paper with the city alone, no reference, and the signature line", () => {
    const { container } = render(
      <RefundVoucher
        refund={{ serial: "R-A-000001", amount: 30_000, method: "transfer", student_name: "منى سالم", issued_at: "2026-03-10T09:00:00.000Z" }}
        center={{ ...center, logo_data_url: "data:image/png;base64,AAAA", printers: { receipt_paper: "a4" } }}
        reason="انسحبت الطالبة"
        issuer="هدى الفيتوري"
      />,
    );
    expect(container.querySelector("article")!.className).toBe("doc doc--a4");
    expect(container.querySelector("img")).toBeNull();
    expect(texts(container, ".doc__head span")[1]).toBe("طرابلس");
    expect(texts(container, ".doc__meta dt")).toEqual(["التاريخ", "رُدّ إلى", "الطريقة", "السبب"]);
    expect(texts(container, ".doc__meta dd").slice(1)).toEqual(["منى سالم", "تحويل مصرفي", "انسحبت الطالبة"]);
    expect(container.querySelector("tbody")).toBeNull();
    expect(texts(container, "tfoot tr")).toEqual(["المبلغ المردود30.000 د.ل"]);
    expect(texts(container, ".doc__sign span")).toEqual(["المُسلِّم: هدى الفيتوري", "توقيع المستلم: .................."]);
  });
});

describe("the expense voucher", () => {
  const expense = {
    id: "e1", serial: "E-A-000012", date: "2026-03-09", category_id: "k1", category: "كهرباء", paid_to: "الشركة العامة للكهرباء",
    note: "فاتورة مارس", amount: 1_250_500, method: "transfer" as const, money_account_name: "مصرف الجمهورية", transfer_ref: "TR-9",
    status: "valid" as const, reversed_reason: null, created_by: "سالم الورفلي",
  };

  it("sets out its facts as a receipt does, with the amount in the large figure and the recorder at the foot", () => {
    const { container } = render(<ExpenseDoc expense={expense} center={center} paper="a4" />);
    expect(texts(container, ".doc__meta dt")).toEqual(["التاريخ", "البند", "صُرف إلى", "من", "طريقة الدفع", "ملاحظة"]);
    expect(texts(container, ".doc__meta dd")).toEqual(["09/03/2026", "كهرباء", "الشركة العامة للكهرباء", "مصرف الجمهورية", "تحويل مصرفي · TR-9", "فاتورة مارس"]);
    expect(texts(container, "tfoot tr")).toEqual(["المبلغ المصروف1,250.500 د.ل"]);
    expect(texts(container, ".doc__serial")).toEqual(["E-A-000012"]);
    expect(container.querySelector(".doc__sign span")!.textContent).toBe("المُسجِّل: سالم الورفلي");
    expect(container.querySelector(".doc__void")).toBeNull();
    expect(container.querySelector("article")!.className).toBe("doc doc--a4");
  });

  it("marks a reversed expense and leaves out the facts it does not have", () => {
    const { container } = render(
      <ExpenseDoc expense={{ ...expense, status: "reversed", paid_to: null, note: null, method: "cash", transfer_ref: null }} center={bare} paper="58mm" />,
    );
    expect(texts(container, ".doc__void")).toEqual(["معكوس"]);
    expect(texts(container, ".doc__meta dt")).toEqual(["التاريخ", "البند", "من", "طريقة الدفع"]);
    expect(texts(container, ".doc__meta dd")[3]).toBe("كاش");
  });
});

describe("the page box of a voucher on a roll", () => {
  const page_rules = () => [...document.head.querySelectorAll("style")].map((sheet) => sheet.textContent).filter((text) => text?.includes("@page"));

  it("holds the roll's page box while the voucher is shown, and none on A4 or once it is gone", () => {
    const voucher = (paper: ReceiptPaper) => <ReceiptDoc receipt={receipt()} center={center} paper={paper} copy={false} />;
    const { rerender, unmount } = render(voucher("80mm"));
    expect(page_rules()).toEqual([expect.stringMatching(/^@page \{ size: 80mm \d+mm; margin: 3mm 0; \}$/)]);
    rerender(voucher("58mm"));
    expect(page_rules()).toEqual([expect.stringMatching(/size: 58mm /)]);
    // A report printed after an A4 voucher, or after the dialog closed, keeps its A4 page.
    rerender(voucher("a4"));
    expect(page_rules()).toEqual([]);
    rerender(voucher("80mm"));
    unmount();
    expect(page_rules()).toEqual([]);
  });

  it.each([
    ["80mm", 453, "@page { size: 80mm 126mm; margin: 3mm 0; }"],
    // 106.01 mm rounds up: a voucher a shade taller than its page would spill onto a second one.
    ["58mm", 378, "@page { size: 58mm 107mm; margin: 3mm 0; }"],
    ["a4", 900, null],
  ] as const)("on %s paper a voucher %spx tall prints on %s", (paper, height, rule) => {
    expect(roll_page_rule(paper, height)).toBe(rule);
  });
});
