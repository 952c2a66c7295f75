// The printable vouchers: the frame every voucher is drawn in (head, title row, stamps, facts,
// amounts, closing line, footer) for 80 mm or 58 mm thermal paper or A4, the two vouchers of the
// front desk (the receipt of a payment and the credit-refund voucher), the expense voucher and the
// payout voucher. The print rules in print.css hide everything else on the page when it is printed;
// a voucher on a thermal roll sets the page box to the roll's width and its own height.
import { Fragment, useLayoutEffect, useRef, type ReactNode, type RefObject } from "react";
import { format_clock, format_money, format_phone, format_short_date, join_classes } from "../lib/format";
import type { CenterView, CreditRefundResult, ExpenseView, PayoutView, ReceiptPaper, ReceiptView } from "../lib/types";

/** A stored UTC moment as the vouchers write it: DD/MM/YYYY · HH:MM in the centre's zone. */
export function voucher_moment(timestamp: string): string {
  return `${format_short_date(timestamp)} · ${format_clock(timestamp)}`;
}

export const SIGNATURE_DOTS = ".".repeat(18);

export interface VoucherLine {
  label: ReactNode;
  amount: number;
}

export type VoucherFoot = { kind: "centred"; lines: ReactNode[] } | { kind: "sign"; issuer: ReactNode };

export interface VoucherProps {
  paper: ReceiptPaper;
  label?: string;
  center: CenterView;
  /** The head shows the logo and the address (the refund voucher shows neither). */
  full_head: boolean;
  title: string;
  serial: string;
  copy?: boolean;
  /** The void stamp's word ("ملغى", "معكوس"), or nothing. */
  void_word?: string | null;
  meta: ReadonlyArray<readonly [string, ReactNode]>;
  lines?: readonly VoucherLine[];
  total: VoucherLine;
  after?: ReactNode;
  foot: VoucherFoot;
}

const ROLL_WIDTH_MM = { "80mm": 80, "58mm": 58 } as const;
/** Blank paper above and below a voucher on a roll; at the sides the voucher's own padding serves. */
const ROLL_MARGIN_MM = 3;
const MM_PER_PX = 25.4 / 96;

/**
 * The page box of a voucher printed on a thermal roll: the roll's width, and the voucher's height
 * (in CSS pixels at zoom 1) with the margins, rounded up to a whole millimetre so that it never
 * spills onto a second page. A4 keeps the report's page box (print.css), so it has none.
 */
export function roll_page_rule(paper: ReceiptPaper, height_px: number): string | null {
  if (paper === "a4") return null;
  const height_mm = Math.ceil(height_px * MM_PER_PX + 2 * ROLL_MARGIN_MM);
  return `@page { size: ${ROLL_WIDTH_MM[paper]}mm ${height_mm}mm; margin: ${ROLL_MARGIN_MM}mm 0; }`;
}

/**
 * While a voucher on a roll is shown, a style sheet of its own (after the page's, so its page box
 * wins) holds the roll's page box, kept to the voucher's height as it changes (a logo or the font
 * arriving). `offsetHeight` is the height at zoom 1, whatever the screen's zoom step.
 */
function useRollPage(doc: RefObject<HTMLElement | null>, paper: ReceiptPaper) {
  useLayoutEffect(() => {
    const element = doc.current;
    if (!element || paper === "a4") return;
    const sheet = document.createElement("style");
    document.head.append(sheet);
    const fit = () => {
      sheet.textContent = roll_page_rule(paper, element.offsetHeight);
    };
    fit();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(fit) : null;
    observer?.observe(element);
    return () => {
      observer?.disconnect();
      sheet.remove();
    };
  }, [doc, paper]);
}

/** The frame every voucher is drawn in; a part the voucher has nothing for is left out. */
export function Voucher(props: VoucherProps) {
  const { center, full_head, foot } = props;
  const place = full_head && center.address ? `${center.city} · ${center.address}` : center.city;
  const phone = center.phones[0];
  const doc = useRef<HTMLElement>(null);
  useRollPage(doc, props.paper);
  return (
    <article ref={doc} className={join_classes("doc", `doc--${props.paper}`)} dir="rtl" aria-label={props.label}>
      <header className="doc__head">
        {full_head && center.logo_data_url && <img className="doc__logo" src={center.logo_data_url} alt="" />}
        <div>
          <span className="doc__center">{center.name}</span>
          <span>{place}</span>
          {phone && <span className="num ltr">{format_phone(phone)}</span>}
        </div>
      </header>
      <div className="doc__title">
        <span>{props.title}</span>
        <span className="doc__serial">{props.serial}</span>
      </div>
      {props.copy && <div className="doc__copy">نسخة</div>}
      {props.void_word && <div className="doc__void">{props.void_word}</div>}
      <dl className="doc__meta">
        {props.meta.map(([label, value]) => (
          <Fragment key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </Fragment>
        ))}
      </dl>
      <table className="doc__lines">
        {props.lines && props.lines.length > 0 && (
          <tbody>
            {props.lines.map((line, index) => (
              <tr key={index}>
                <td>{line.label}</td>
                <td className="num">{format_money(line.amount)}</td>
              </tr>
            ))}
          </tbody>
        )}
        <tfoot>
          <tr>
            <td>{props.total.label}</td>
            <td className="num">{format_money(props.total.amount)} د.ل</td>
          </tr>
        </tfoot>
      </table>
      {props.after != null && <p className="doc__after">{props.after}</p>}
      {foot.kind === "centred" ? (
        <footer className="doc__foot">
          {foot.lines.map((line, index) => (
            <p key={index}>{line}</p>
          ))}
        </footer>
      ) : (
        <footer className="doc__foot doc__sign">
          <span>{foot.issuer}</span>
          <span>توقيع المستلم: {SIGNATURE_DOTS}</span>
        </footer>
      )}
    </article>
  );
}

/** How the money went: cash (in the voucher's own words) or a bank transfer with its reference. */
function method_fact(method: "cash" | "transfer", transfer_ref: string | null, cash_words = "كاش") {
  return (
    <>
      {method === "cash" ? cash_words : "تحويل مصرفي"}
      {transfer_ref ? (
        <>
          {" · "}
          <span className="num ltr">{transfer_ref}</span>
        </>
      ) : null}
    </>
  );
}

export interface ReceiptDocProps {
  receipt: ReceiptView;
  center: CenterView;
  paper: ReceiptPaper;
  copy: boolean;
}

export function ReceiptDoc({ receipt, center, paper, copy }: ReceiptDocProps) {
  const lines: VoucherLine[] = receipt.allocations.map((allocation) => ({ label: allocation.label, amount: allocation.amount }));
  if (receipt.credit_added > 0) lines.push({ label: "رصيد مقدّم", amount: receipt.credit_added });
  const method = method_fact(receipt.method, receipt.transfer_ref);
  const foot: ReactNode[] = [`المستلم: ${receipt.issued_by}`];
  if (center.receipt_footer) foot.push(center.receipt_footer);
  return (
    <Voucher
      paper={paper}
      label={`إيصال ${receipt.serial}`}
      center={center}
      full_head
      title="إيصال قبض"
      serial={receipt.serial}
      copy={copy}
      void_word={receipt.status === "void" ? "ملغى" : null}
      meta={[
        ["التاريخ", <span className="num">{voucher_moment(receipt.issued_at)}</span>],
        ["استلمنا من", receipt.student_name],
        ["طريقة الدفع", method],
      ]}
      lines={lines}
      total={{ label: "المبلغ المستلم", amount: receipt.amount }}
      after={
        <>
          المتبقي على الطالب بعد هذه الدفعة (مع الأقساط القادمة):{" "}
          <b className="num">{format_money(Math.max(0, receipt.balance_after))}</b> د.ل
        </>
      }
      foot={{ kind: "centred", lines: foot }}
    />
  );
}

export interface ExpenseDocProps {
  expense: ExpenseView;
  center: CenterView;
  paper: ReceiptPaper;
}

/** The voucher of an expense paid out of a cash box or a bank account; a reversed one is marked so. */
export function ExpenseDoc({ expense, center, paper }: ExpenseDocProps) {
  const meta: Array<readonly [string, ReactNode]> = [["التاريخ", <span className="num">{format_short_date(expense.date)}</span>], ["البند", expense.category]];
  if (expense.paid_to) meta.push(["صُرف إلى", expense.paid_to]);
  meta.push(["من", expense.money_account_name], ["طريقة الدفع", method_fact(expense.method, expense.transfer_ref)]);
  if (expense.note) meta.push(["ملاحظة", expense.note]);
  return (
    <Voucher
      paper={paper}
      label={`سند مصروف ${expense.serial}`}
      center={center}
      full_head
      title="سند مصروف"
      serial={expense.serial}
      void_word={expense.status === "reversed" ? "معكوس" : null}
      meta={meta}
      total={{ label: "المبلغ المصروف", amount: expense.amount }}
      foot={{ kind: "sign", issuer: `المُسجِّل: ${expense.created_by}` }}
    />
  );
}

export interface RefundVoucherProps {
  refund: CreditRefundResult;
  center: CenterView;
  /** The reason as the refund dialog sent it (trimmed), which is the reason stored. */
  reason: string;
  issuer: string;
}

export function RefundVoucher({ refund, center, reason, issuer }: RefundVoucherProps) {
  return (
    <Voucher
      paper={center.printers.receipt_paper}
      center={center}
      full_head={false}
      title="سند استرداد رصيد"
      serial={refund.serial}
      meta={[
        ["التاريخ", <span className="num">{voucher_moment(refund.issued_at)}</span>],
        ["رُدّ إلى", refund.student_name],
        ["الطريقة", refund.method === "cash" ? "كاش من الخزينة" : "تحويل مصرفي"],
        ["السبب", reason],
      ]}
      total={{ label: "المبلغ المردود", amount: refund.amount }}
      foot={{ kind: "sign", issuer: `المُسلِّم: ${issuer}` }}
    />
  );
}

export interface PayoutDocProps {
  payout: PayoutView;
  center: CenterView;
  paper: ReceiptPaper;
  /** A copy printed again from the statement carries "نسخة". */
  copy?: boolean;
}

/** The voucher of a payout to an instructor or a staff member, signed by the person paid. */
export function PayoutDoc({ payout, center, paper, copy = false }: PayoutDocProps) {
  const method = method_fact(payout.method, payout.transfer_ref, "كاش من الخزينة");
  const meta: Array<readonly [string, ReactNode]> = [
    ["التاريخ", <span className="num">{voucher_moment(payout.paid_at)}</span>],
    ["صُرف إلى", payout.instructor_name],
    ["الطريقة", method],
  ];
  if (payout.note) meta.push(["البيان", payout.note]);
  return (
    <Voucher
      paper={paper}
      label={`سند صرف ${payout.serial}`}
      center={center}
      full_head
      title="سند صرف"
      serial={payout.serial}
      copy={copy}
      void_word={payout.status === "void" ? "ملغى" : null}
      meta={meta}
      lines={[{ label: "المستحق قبل الصرف", amount: payout.owed_before }]}
      total={{ label: "المبلغ المصروف", amount: payout.amount }}
      after={
        <>
          المتبقي له بعد الصرف: <b className="num">{format_money(payout.owed_after)}</b> د.ل
        </>
      }
      foot={{ kind: "sign", issuer: `المُسلِّم: ${payout.issued_by_name}` }}
    />
  );
}
