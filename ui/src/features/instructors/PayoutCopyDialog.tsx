// A payout voucher printed again, marked as a copy (and as void when the payout was voided).
import { Printer } from "lucide-react";
import { Button, Dialog } from "../../components";
import { PayoutDoc } from "../../components/vouchers";
import { useSession } from "../../lib/session";
import type { PayoutView } from "../../lib/types";

export function PayoutCopyDialog({ payout, onClose }: { payout: PayoutView | null; onClose: () => void }) {
  const { data: session } = useSession();
  const center = session?.center;
  return (
    <Dialog
      open={payout !== null}
      onClose={onClose}
      wide
      title={payout ? `سند صرف ${payout.serial}` : "سند صرف"}
      footer={
        <>
          <Button variant="primary" icon={<Printer aria-hidden="true" />} onClick={() => window.print()}>طباعة نسخة</Button>
          <Button variant="ghost" onClick={onClose}>إغلاق</Button>
        </>
      }
    >
      <div className="receipt-view">
        <div className="receipt-view__paper">
          {payout && center && <PayoutDoc payout={payout} center={center} paper={center.printers.receipt_paper} copy />}
        </div>
      </div>
    </Dialog>
  );
}
