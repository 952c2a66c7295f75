// One receipt as it will print: choose the paper, print it (every print after the first of an
// opening is marked as a copy), and void it with a manager's approval where the native side asks.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Ban, FileDown, Printer } from "lucide-react";
import { ApprovalDialog, Button, Dialog, SegmentedControl, useToast } from "../../components";
import { ReceiptDoc } from "../../components/vouchers";
import { useApprovalFlow } from "../../lib/approval";
import { useBackend } from "../../lib/backend";
import { error_text } from "../../lib/errors";
import { query_keys } from "../../lib/query";
import { useSession } from "../../lib/session";
import type { ApprovalIn, ReceiptPaper, ReceiptView } from "../../lib/types";
import { useWrite } from "../../lib/write";

export const VOID_FAILED = "تعذّر الإلغاء.";

export const PAPER_OPTIONS: ReadonlyArray<{ value: ReceiptPaper; label: string }> = [
  { value: "80mm", label: "حراري 80 مم" },
  { value: "58mm", label: "حراري 58 مم" },
  { value: "a4", label: "A4" },
];

export function ReceiptDialog({ receiptId, onClose }: { receiptId: string | null; onClose: () => void }) {
  const backend = useBackend();
  const toast = useToast();
  const session = useSession();
  const receipt = useQuery({
    queryKey: query_keys.receipt(receiptId ?? ""),
    queryFn: () => backend.getReceipt(receiptId!),
    enabled: receiptId !== null,
  });
  const center = session.data?.center;
  const center_paper = center?.printers?.receipt_paper ?? "80mm";
  const [paper, set_paper] = useState<ReceiptPaper>("80mm");
  const [prints, set_prints] = useState(0);
  // A new receipt, or a change of the centre's paper, starts at the centre's paper and no print.
  const [applied, set_applied] = useState<string | null>(null);
  const this_setting = receiptId === null ? null : `${receiptId}|${center_paper}`;
  if (this_setting !== applied) {
    set_applied(this_setting);
    if (this_setting !== null) {
      set_paper(center_paper);
      set_prints(0);
    }
  }

  const void_write = useWrite({
    write: "receipt_void",
    send: (b, approval: ApprovalIn | null) => b.voidReceipt(receiptId!, approval),
  });
  const flow = useApprovalFlow<ReceiptView>({
    on_success: (voided) => toast(`أُلغي الإيصال ${voided.serial}. يبقى رقمه محفوظاً في السجل.`),
    on_first_failure: (failure) => toast(error_text(failure, VOID_FAILED), "error"),
    fallback: VOID_FAILED,
  });

  const view = receiptId !== null && receipt.data?.id === receiptId ? receipt.data : undefined;
  const print = () => {
    window.print();
    set_prints((n) => n + 1);
  };

  return (
    <>
      <Dialog
        open={receiptId !== null}
        onClose={onClose}
        // Wide, so that an A4 voucher (600 px) shows whole beside the thermal ones.
        wide
        title={view ? `إيصال ${view.serial}` : "إيصال"}
        description={view?.status === "void" ? "هذا الإيصال ملغى." : "راجع الإيصال ثم اطبعه."}
        footer={
          <>
            <Button variant="primary" icon={<Printer aria-hidden="true" />} onClick={print} data-autofocus="">
              {prints === 0 ? "طباعة" : "طباعة نسخة"}
            </Button>
            {/* The page printing offers saving as a PDF file among its printers. */}
            <Button variant="secondary" icon={<FileDown aria-hidden="true" />} onClick={print}>حفظ PDF</Button>
            <span className="zv-spacer" />
            {view?.status === "valid" && (
              <Button
                variant="danger"
                icon={<Ban aria-hidden="true" />}
                busy={flow.pending && !flow.dialog.open}
                onClick={() => flow.start((approval) => void_write.run(approval))}
              >
                إلغاء الإيصال
              </Button>
            )}
          </>
        }
      >
        <div className="receipt-view">
          <SegmentedControl<ReceiptPaper> label="حجم الورق" value={paper} onChange={set_paper} options={PAPER_OPTIONS} />
          <div className="receipt-view__paper">
            {view && center && <ReceiptDoc receipt={view} center={center} paper={paper} copy={prints > 0} />}
          </div>
        </div>
      </Dialog>
      <ApprovalDialog
        {...flow.dialog}
        action="إلغاء الإيصال"
        reasonExample="مثال: كُتب المبلغ خطأً وسيُصدر إيصال صحيح"
        summary={
          view && (
            <>
              إلغاء الإيصال <b className="serial">{view.serial}</b> للطالب {view.student_name}. لا يُحذف الإيصال، بل يُعلَّم «ملغى» ويبقى رقمه.
            </>
          )
        }
      />
    </>
  );
}
